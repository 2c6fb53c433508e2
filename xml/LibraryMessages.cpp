/*
 * Turns the English messages of libxml2 and libxslt into Estonian: a message is matched against a
 * table of regular expressions, and the captured details are copied into the Estonian pattern of
 * the row that fits. Parser reports are narrowed by domain and code before their text is tried,
 * and one that fits no row keeps its English inside an Estonian frame. Stylesheet texts carry no
 * codes, so they are matched line by line on wording alone, and a line that fits no row passes
 * through. Both tables are compiled on first use into function-local statics that are only read
 * afterwards. In both the first fitting row wins, so row order is part of the behaviour.
 */
#include "xml/LibraryMessages.h"

#include <QRegularExpression>
#include <QStringList>

#include <libxml/xmlerror.h>

#include <vector>

namespace sulvana {

namespace {

// One wording of libxml2 for a code: the English text it matches whole (a regular expression,
// its groups the details), and the Estonian with {1}, {2}, ... for the groups. A code's rows are
// tried in order; the last of them usually matches any text of the code.
struct Wording {
    // One of the shorthands below. Domain and code must both agree: the XML_DTD_ codes, for
    // instance, are listed partly under V and partly under D, and a row under the wrong one of the
    // two is never tried for the report.
    int domain;
    int code;
    // Written without anchors, which wordings() adds. Literal parentheses, dots and similar signs
    // need a double backslash, as in "Entity\\((.*)\\)". A group that is only there for
    // alternatives is written (?:...), because a capturing one would shift the numbers that the
    // Estonian refers to.
    const char *english;
    // May use the groups in another order or leave some out, as Estonian word order asks:
    // "Namespaced Attribute id in 'urn:x' redefined" becomes "Nimeruumi 'urn:x' atribuut id on
    // elemendil mitu korda", with {2} ahead of {1}. A placeholder holds a single digit, so a
    // pattern can refer to groups up to {9}.
    const char *estonian;
};

// Shorthands that keep the table rows on one line. They hold libxml2's error domain values as int,
// the type of Wording::domain, and estonianLibraryMessage compares them with the domain of the
// report.
constexpr int P = XML_FROM_PARSER;
constexpr int N = XML_FROM_NAMESPACE;
constexpr int IO = XML_FROM_IO;
constexpr int D = XML_FROM_DTD;
constexpr int V = XML_FROM_VALID;

// The codes the parser gives for the W3C XML suite's not-well-formed cases, the project's own
// documents and its hostile inputs, and their near neighbours.
const Wording kWordings[] = {
    { P, XML_ERR_INTERNAL_ERROR, "(.+)", "Parseri sisemine viga: {1}" },
    { P, XML_ERR_NO_MEMORY, ".*", "Mälu sai otsa" },
    { P, XML_ERR_DOCUMENT_START, ".*", "Dokumendi algus on vigane" },
    { P, XML_ERR_DOCUMENT_EMPTY, "Document is empty", "Dokument on tühi" },
    { P, XML_ERR_DOCUMENT_EMPTY, "Start tag expected, '<' not found", "Oodati algusmärgendit, '<' puudub" },
    { P, XML_ERR_DOCUMENT_END, ".*", "Dokumendi lõpus on liigset sisu" },
    { P, XML_ERR_INVALID_HEX_CHARREF, ".*", "Märgiviites on vigane kuueteistkümnendväärtus" },
    { P, XML_ERR_INVALID_DEC_CHARREF, ".*", "Märgiviites on vigane kümnendväärtus" },
    { P, XML_ERR_INVALID_CHARREF, ".*", "Vigane märgiviide" },
    { P, XML_ERR_INVALID_CHAR, "Char (0x[0-9A-Fa-f]+) out of allowed range", "Märk {1} ei ole XML-is lubatud" },
    { P, XML_ERR_INVALID_CHAR, "PCDATA invalid Char value (\\d+)", "Tekstis on lubamatu märk (kood {1})" },
    { P, XML_ERR_INVALID_CHAR, "xmlParseCharRef: character reference out of bounds",
        "Märgiviide on lubatud vahemikust väljas" },
    { P, XML_ERR_INVALID_CHAR, "xmlParse(?:String)?CharRef: invalid xmlChar value (\\d+)",
        "Märgiviide annab lubamatu märgi (kood {1})" },
    { P, XML_ERR_INVALID_CHAR, "xmlParseComment: invalid xmlChar value (\\d+)",
        "Kommentaaris on lubamatu märk (kood {1})" },
    { P, XML_ERR_INVALID_CHAR, "invalid character in attribute value", "Atribuudi väärtuses on lubamatu märk" },
    { P, XML_ERR_INVALID_CHAR, "Input is not proper UTF-8, indicate encoding !\\s*Bytes: (.*)",
        "Sisend ei ole korrektne UTF-8, kodeering tuleb deklareerida (baidid {1})" },
    { P, XML_ERR_INVALID_CHAR, ".*", "Lubamatu märk" },
    { P, XML_ERR_CHARREF_AT_EOF, ".*", "Märgiviide katkeb dokumendi lõpus" },
    { P, XML_ERR_CHARREF_IN_PROLOG, ".*", "Märgiviide enne juurelementi" },
    { P, XML_ERR_CHARREF_IN_EPILOG, ".*", "Märgiviide pärast juurelementi" },
    { P, XML_ERR_CHARREF_IN_DTD, ".*", "Märgiviide DTD-s" },
    { P, XML_ERR_ENTITYREF_AT_EOF, ".*", "Olemiviide katkeb dokumendi lõpus" },
    { P, XML_ERR_ENTITYREF_IN_PROLOG, ".*", "Olemiviide enne juurelementi" },
    { P, XML_ERR_ENTITYREF_IN_EPILOG, ".*", "Olemiviide pärast juurelementi" },
    { P, XML_ERR_ENTITYREF_IN_DTD, ".*", "Olemiviide DTD-s" },
    { P, XML_ERR_PEREF_AT_EOF, ".*", "Parameetriolemi viide katkeb dokumendi lõpus" },
    { P, XML_ERR_PEREF_IN_PROLOG, ".*", "Parameetriolemi viide enne juurelementi" },
    { P, XML_ERR_PEREF_IN_EPILOG, ".*", "Parameetriolemi viide pärast juurelementi" },
    { P, XML_ERR_PEREF_IN_INT_SUBSET, ".*", "Parameetriolemi viide sisemises alamhulgas" },
    { P, XML_ERR_ENTITYREF_NO_NAME, ".*", "Olemi viites puudub nimi" },
    { P, XML_ERR_ENTITYREF_SEMICOL_MISSING, ".*", "Olemi viite lõpus puudub ';'" },
    { P, XML_ERR_PEREF_NO_NAME, ".*", "Parameetriolemi viites puudub nimi" },
    { P, XML_ERR_PEREF_SEMICOL_MISSING, ".*", "Parameetriolemi viite lõpus puudub ';'" },
    { P, XML_ERR_UNDECLARED_ENTITY, "Entity '(.*)' not defined", "Olem '{1}' on deklareerimata" },
    { P, XML_ERR_UNDECLARED_ENTITY, "Entity '(.*)' failed to parse", "Olemi '{1}' sisu ei õnnestunud parsida" },
    { P, XML_ERR_UNDECLARED_ENTITY, "PEReference: %(.*); not found", "Parameetriolemit %{1}; ei leitud" },
    { P, XML_ERR_UNDECLARED_ENTITY, ".*", "Deklareerimata olem" },
    { P, XML_WAR_UNDECLARED_ENTITY, "Entity '(.*)' not defined", "Olem '{1}' on deklareerimata" },
    { P, XML_WAR_UNDECLARED_ENTITY, "PEReference: %(.*); not found", "Parameetriolemit %{1}; ei leitud" },
    { P, XML_WAR_UNDECLARED_ENTITY, ".*", "Deklareerimata olem" },
    { P, XML_ERR_UNPARSED_ENTITY, "Entity reference to unparsed entity (.*)",
        "Viide parsimata olemile {1} ei ole siin lubatud" },
    { P, XML_ERR_ENTITY_IS_EXTERNAL, "Attribute references external entity '(.*)'",
        "Atribuut viitab välisele olemile '{1}'" },
    { P, XML_ERR_ENTITY_IS_PARAMETER, ".*", "Viide parameetriolemile ei ole siin lubatud" },
    { P, XML_ERR_UNKNOWN_ENCODING, ".*?encoding:? *(\\S+)", "Tundmatu kodeering {1}" },
    { P, XML_ERR_UNKNOWN_ENCODING, ".*", "Tundmatu kodeering" },
    { P, XML_ERR_UNSUPPORTED_ENCODING, ".*?encoding:? *(\\S+)", "Kodeering {1} ei ole toetatud" },
    { P, XML_ERR_UNSUPPORTED_ENCODING, ".*", "Kodeering ei ole toetatud" },
    { P, XML_ERR_STRING_NOT_STARTED, ".*", "Väärtus peab algama märgiga ' või \"" },
    { P, XML_ERR_STRING_NOT_CLOSED, ".*", "Väärtus on lõpetamata: oodati \" või '" },
    { P, XML_ERR_NS_DECL_ERROR, ".*", "Vigane nimeruumi deklaratsioon" },
    { P, XML_ERR_ENTITY_NOT_STARTED, ".*", "Olemi väärtus peab algama märgiga \" või '" },
    { P, XML_ERR_ENTITY_NOT_FINISHED, "xmlParseEntityDecl: entity (.*) not terminated",
        "Olemi {1} deklaratsioon on lõpetamata" },
    { P, XML_ERR_ENTITY_NOT_FINISHED, "EntityValue: \" or ' expected", "Olemi väärtus peab algama märgiga \" või '" },
    { P, XML_ERR_ENTITY_NOT_FINISHED, ".*", "Olemi deklaratsioon on lõpetamata" },
    { P, XML_ERR_LT_IN_ATTRIBUTE, "'<' in entity '(.*)' is not allowed in attributes values",
        "Olemi '{1}' märk '<' ei ole atribuudi väärtuses lubatud" },
    { P, XML_ERR_LT_IN_ATTRIBUTE, ".*", "Atribuudi väärtuses ei tohi olla märki '<'" },
    { P, XML_ERR_ATTRIBUTE_NOT_STARTED, "Attribute default value declaration error",
        "Atribuudi vaikeväärtuse deklaratsioon on vigane" },
    { P, XML_ERR_ATTRIBUTE_NOT_STARTED, ".*", "Atribuudi väärtus peab algama märgiga \" või '" },
    { P, XML_ERR_ATTRIBUTE_NOT_FINISHED, ".*", "Atribuudi väärtus on lõpetamata" },
    // libxml2's own wording begins with a word of its standard's; matched from "mandates" on.
    { P, XML_ERR_ATTRIBUTE_WITHOUT_VALUE, ".* mandates value for attribute (.*)", "Atribuudil {1} peab olema väärtus" },
    { P, XML_ERR_ATTRIBUTE_WITHOUT_VALUE, ".*", "Atribuudil peab olema väärtus" },
    { P, XML_ERR_ATTRIBUTE_REDEFINED, "Attribute (.*) redefined", "Atribuut {1} on elemendil mitu korda" },
    { P, XML_ERR_ATTRIBUTE_REDEFINED, ".*", "Atribuut on elemendil mitu korda" },
    { P, XML_ERR_LITERAL_NOT_STARTED, ".*", "Süsteemi-ID peab algama märgiga \" või '" },
    { P, XML_ERR_LITERAL_NOT_FINISHED, ".*", "Süsteemi- või avalik ID on lõpetamata: oodati \" või '" },
    { P, XML_ERR_COMMENT_NOT_FINISHED, ".*", "Kommentaar on lõpetamata" },
    { P, XML_ERR_PI_NOT_STARTED, ".*", "Töötlemiskorralduse nimi puudub" },
    { P, XML_ERR_PI_NOT_FINISHED, "ParsePI: PI (.*) never end \\.\\.\\.", "Töötlemiskorraldus {1} on lõpetamata" },
    { P, XML_ERR_PI_NOT_FINISHED, ".*", "Töötlemiskorraldus on lõpetamata" },
    { P, XML_ERR_NOTATION_NOT_STARTED, ".*", "NOTATION-deklaratsioonis peab siin olema nimi" },
    { P, XML_ERR_NOTATION_NOT_FINISHED, ".*", "NOTATION-deklaratsioon peab lõppema märgiga '>'" },
    { P, XML_ERR_ATTLIST_NOT_STARTED, ".*", "ATTLIST-i loend peab algama märgiga '('" },
    { P, XML_ERR_ATTLIST_NOT_FINISHED, ".*", "ATTLIST-i loend peab lõppema märgiga ')'" },
    { P, XML_ERR_MIXED_NOT_STARTED, ".*", "Segasisu deklaratsioonis oodati '|' või ')*'" },
    { P, XML_ERR_MIXED_NOT_FINISHED, ".*", "Segasisu deklaratsioon on lõpetamata" },
    { P, XML_ERR_ELEMCONTENT_NOT_STARTED, "ContentDecl : Name or '\\(' expected",
        "Sisumudelis oodati nime või märki '('" },
    { P, XML_ERR_ELEMCONTENT_NOT_STARTED, ".*", "Elemendi deklaratsioonis oodati 'EMPTY', 'ANY' või '('" },
    { P, XML_ERR_ELEMCONTENT_NOT_FINISHED, ".*", "Sisumudelis oodati ',', '|' või ')'" },
    { P, XML_ERR_XMLDECL_NOT_STARTED, ".*", "XML-deklaratsiooni algus on vigane" },
    { P, XML_ERR_XMLDECL_NOT_FINISHED, ".*", "XML-deklaratsioon peab lõppema märkidega '?>'" },
    { P, XML_ERR_CONDSEC_NOT_STARTED, ".*", "Tingimusliku sektsiooni algus on vigane" },
    { P, XML_ERR_CONDSEC_NOT_FINISHED, ".*", "Tingimuslik sektsioon on sulgemata" },
    { P, XML_ERR_EXT_SUBSET_NOT_FINISHED, ".*", "Välise alamhulga sisu on vigane" },
    { P, XML_ERR_DOCTYPE_NOT_FINISHED, ".*", "DOCTYPE-deklaratsioon on valesti lõpetatud" },
    { P, XML_ERR_MISPLACED_CDATA_END, ".*", "Märgid ']]>' ei ole tekstis lubatud" },
    { P, XML_ERR_CDATA_NOT_FINISHED, "CData section not finished\\s*(.+)", "CDATA-sektsioon on lõpetamata: {1}" },
    { P, XML_ERR_CDATA_NOT_FINISHED, ".*", "CDATA-sektsioon on lõpetamata" },
    { P, XML_ERR_RESERVED_XML_NAME, "Invalid PI name", "Töötlemiskorralduse nimi on vigane" },
    { P, XML_ERR_RESERVED_XML_NAME, ".*", "XML-deklaratsioon on lubatud ainult dokumendi alguses" },
    { P, XML_ERR_SPACE_REQUIRED, "ParsePI: PI (.*) space expected",
        "Töötlemiskorralduse {1} nime järel peab olema tühik" },
    { P, XML_ERR_SPACE_REQUIRED, "attributes construct error", "Atribuudid on valesti kirjutatud" },
    { P, XML_ERR_SPACE_REQUIRED, "Space required after the element name", "Elemendi nime järel peab olema tühik" },
    { P, XML_ERR_SPACE_REQUIRED, "Space required after the entity name", "Olemi nime järel peab olema tühik" },
    { P, XML_ERR_SPACE_REQUIRED, "Space required after the attribute name", "Atribuudi nime järel peab olema tühik" },
    { P, XML_ERR_SPACE_REQUIRED, "Space required after the attribute type", "Atribuudi tüübi järel peab olema tühik" },
    { P, XML_ERR_SPACE_REQUIRED, "Space required after the attribute default value",
        "Atribuudi vaikeväärtuse järel peab olema tühik" },
    { P, XML_ERR_SPACE_REQUIRED, "Space required after the Public Identifier",
        "Avaliku identifikaatori järel peab olema tühik" },
    { P, XML_ERR_SPACE_REQUIRED, "Space required after '(.*)'", "Märkide '{1}' järel peab olema tühik" },
    { P, XML_ERR_SPACE_REQUIRED, "Space required before '(.*)'", "Märkide '{1}' ees peab olema tühik" },
    { P, XML_ERR_SPACE_REQUIRED, ".*", "Siin peab olema tühik" },
    { P, XML_ERR_SEPARATOR_REQUIRED, ".*", "Sisumudelis oodati eraldajat ','" },
    { P, XML_ERR_NMTOKEN_REQUIRED, ".*", "ATTLIST-i loendis oodati nimesõna (NmToken)" },
    { P, XML_ERR_NAME_REQUIRED, "xmlParse(?:String)?EntityRef: no name", "Olemi viites puudub nimi" },
    { P, XML_ERR_NAME_REQUIRED, "xmlParseEntityDecl: no name", "Olemi deklaratsioonis puudub nimi" },
    { P, XML_ERR_NAME_REQUIRED, "error parsing attribute name", "Atribuudi nimi on vigane" },
    { P, XML_ERR_NAME_REQUIRED, "StartTag: invalid element name", "Algusmärgendis on vigane elemendi nimi" },
    { P, XML_ERR_NAME_REQUIRED, "xmlParseDocTypeDecl : no DOCTYPE name !", "DOCTYPE-deklaratsioonis puudub nimi" },
    { P, XML_ERR_NAME_REQUIRED, "xmlParseElementDecl: no name for Element", "Elemendi deklaratsioonis puudub nimi" },
    { P, XML_ERR_NAME_REQUIRED, "ATTLIST: no name for Attribute", "ATTLIST-is puudub atribuudi nimi" },
    { P, XML_ERR_NAME_REQUIRED, "ATTLIST: no name for Element", "ATTLIST-is puudub elemendi nimi" },
    { P, XML_ERR_NAME_REQUIRED, "Name expected in NOTATION declaration", "NOTATION-deklaratsioonis puudub nimi" },
    { P, XML_ERR_NAME_REQUIRED, "xmlParseElementMixedContentDecl : Name expected",
        "Segasisu deklaratsioonis oodati nime" },
    { P, XML_ERR_NAME_REQUIRED, ".*", "Siin peab olema nimi" },
    { P, XML_ERR_PCDATA_REQUIRED, ".*", "Oodati #PCDATA" },
    { P, XML_ERR_URI_REQUIRED, ".*", "SYSTEM või PUBLIC: URI puudub" },
    { P, XML_ERR_PUBID_REQUIRED, ".*", "PUBLIC: avalik identifikaator puudub" },
    { P, XML_ERR_LT_REQUIRED, ".*", "Oodati märki '<'" },
    { P, XML_ERR_GT_REQUIRED, "Couldn't find end of Start Tag (.*) line (\\d+)",
        "Elemendi {1} algusmärgend (rida {2}) on lõpetamata" },
    { P, XML_ERR_GT_REQUIRED, ".*", "Oodati märki '>'" },
    { P, XML_ERR_LTSLASH_REQUIRED, ".*", "Oodati märke '</'" },
    { P, XML_ERR_EQUAL_REQUIRED, ".*", "Oodati märki '='" },
    { P, XML_ERR_TAG_NAME_MISMATCH, "Opening and ending tag mismatch: (.*) line (\\d+) and (.*)",
        "Algus- ja lõpumärgend ei sobi: {1} (rida {2}) ja {3}" },
    { P, XML_ERR_TAG_NAME_MISMATCH, ".*", "Algus- ja lõpumärgend ei sobi" },
    { P, XML_ERR_TAG_NOT_FINISHED, "Premature end of data in tag (.*) line (\\d+)",
        "Dokument lõppes elemendi {1} (rida {2}) sees" },
    { P, XML_ERR_TAG_NOT_FINISHED, ".*", "Dokument lõppes elemendi sees" },
    { P, XML_ERR_STANDALONE_VALUE, ".*", "standalone võib olla ainult 'yes' või 'no'" },
    { P, XML_ERR_ENCODING_NAME, ".*", "Kodeeringu nimi on vigane" },
    { P, XML_ERR_HYPHEN_IN_COMMENT, "Double hyphen within comment: (.*)",
        "Kommentaaris on kaks sidekriipsu järjest: {1}" },
    { P, XML_ERR_HYPHEN_IN_COMMENT, ".*", "Kommentaaris on kaks sidekriipsu järjest" },
    { P, XML_ERR_INVALID_ENCODING, "Document labelled (.*) but has (.*) content",
        "Dokument on märgitud kodeeringuga {1}, kuid selle sisu on {2}" },
    { P, XML_ERR_INVALID_ENCODING, ".*", "Dokumendi kodeering on vigane" },
    { P, XML_ERR_EXT_ENTITY_STANDALONE, ".*", "Väline olem iseseisvas (standalone) dokumendis" },
    { P, XML_ERR_CONDSEC_INVALID, ".*", "Tingimuslikus sektsioonis oodati märki '['" },
    { P, XML_ERR_VALUE_REQUIRED, ".*", "Olemi väärtus puudub" },
    { P, XML_ERR_NOT_WELL_BALANCED, ".*", "Märgendid ei ole tasakaalus" },
    { P, XML_ERR_EXTRA_CONTENT, ".*", "Liigne sisu" },
    { P, XML_ERR_ENTITY_CHAR_ERROR, "EntityValue: '(.)' forbidden except for entities references",
        "Olemi väärtuses on '{1}' lubatud ainult olemiviite algusena" },
    { P, XML_ERR_ENTITY_CHAR_ERROR, ".*", "Olemi väärtuses on lubamatu märk" },
    { P, XML_ERR_ENTITY_PE_INTERNAL, ".*", "Sisemises alamhulgas ei tohi parameetriolemi viide siin olla" },
    { P, XML_ERR_ENTITY_LOOP, ".*", "Olemiviited moodustavad tsükli" },
    { P, XML_ERR_ENTITY_BOUNDARY, "Attribute list declaration doesn't start and stop in the same entity",
        "Atribuutide loendi deklaratsioon ei alga ja lõpe samas olemis" },
    { P, XML_ERR_ENTITY_BOUNDARY, "Element content declaration doesn't start and stop in the same entity",
        "Elemendi sisumudel ei alga ja lõpe samas olemis" },
    { P, XML_ERR_ENTITY_BOUNDARY, "Element declaration doesn't start and stop in the same entity",
        "Elemendi deklaratsioon ei alga ja lõpe samas olemis" },
    { P, XML_ERR_ENTITY_BOUNDARY, "All markup of the conditional section is not in the same entity",
        "Tingimusliku sektsiooni märgistus ei ole tervikuna samas olemis" },
    { P, XML_ERR_ENTITY_BOUNDARY, ".*", "Deklaratsioon ei alga ja lõpe samas olemis" },
    { P, XML_ERR_INVALID_URI, "Invalid URI: (.*)", "Vigane URI: {1}" },
    { P, XML_ERR_INVALID_URI, ".*", "Vigane URI" },
    { P, XML_ERR_URI_FRAGMENT, ".*", "Süsteemi-ID-s ei tohi olla fragmenti (#)" },
    { P, XML_ERR_NO_DTD, ".*", "DTD puudub" },
    { P, XML_ERR_CONDSEC_INVALID_KEYWORD, ".*", "Tingimuslikus sektsioonis oodati võtmesõna INCLUDE või IGNORE" },
    { P, XML_ERR_VERSION_MISSING, ".*", "Deklaratsioon on vigane: oodati versiooni" },
    { P, XML_ERR_MISSING_ENCODING, ".*", "Tekstideklaratsioonis puudub kodeering" },
    { P, XML_ERR_NOT_STANDALONE, "Entity\\((.*)\\) document marked standalone but requires external subset",
        "Olem {1}: dokument on märgitud iseseisvaks (standalone), kuid vajab välist alamhulka" },
    { P, XML_ERR_NOT_STANDALONE, ".*", "Dokument on märgitud iseseisvaks (standalone), kuid vajab välist alamhulka" },
    { P, XML_ERR_ENTITY_PROCESSING, ".*", "Olemi töötlemine ebaõnnestus" },
    { P, XML_ERR_NOTATION_PROCESSING, "SAX\\.xmlSAX2NotationDecl\\((.*)\\) externalID or PublicID missing",
        "Noteeringul {1} puudub väline või avalik identifikaator" },
    { P, XML_ERR_NOTATION_PROCESSING, ".*", "Noteeringu töötlemine ebaõnnestus" },
    { P, XML_ERR_UNKNOWN_VERSION, ".*", "Tundmatu XML-i versioon" },
    { P, XML_ERR_VERSION_MISMATCH, ".*", "Dokumendi ja olemi XML-i versioon ei klapi" },
    { P, XML_ERR_NAME_TOO_LONG, ".*", "Nimi on liiga pikk" },
    { P, XML_ERR_USER_STOP, ".*", "Parsimine peatati" },
    { N, XML_WAR_NS_URI, "xmlns:(.*): '(.*)' is not a valid URI", "xmlns:{1}: '{2}' ei ole kehtiv URI" },
    { N, XML_WAR_NS_URI, "xmlns: '?(.*?)'? is not a valid URI", "xmlns: '{1}' ei ole kehtiv URI" },
    { N, XML_WAR_NS_URI, ".*", "Nimeruumi nimi ei ole kehtiv URI" },
    { N, XML_WAR_NS_URI_RELATIVE, "xmlns:(.*): URI (.*) is not absolute", "xmlns:{1}: URI {2} ei ole absoluutne" },
    { N, XML_WAR_NS_URI_RELATIVE, "xmlns: URI (.*) is not absolute", "xmlns: URI {1} ei ole absoluutne" },
    { N, XML_WAR_NS_URI_RELATIVE, ".*", "Nimeruumi URI ei ole absoluutne" },
    { N, XML_NS_ERR_XML_NAMESPACE, "xmlns:(.*): Empty XML namespace is not allowed",
        "xmlns:{1}: tühi nimeruum ei ole lubatud" },
    { N, XML_NS_ERR_XML_NAMESPACE, "xml namespace prefix mapped to wrong URI",
        "Eesliide xml on seotud vale nimeruumiga" },
    { N, XML_NS_ERR_XML_NAMESPACE, "xml namespace URI mapped to wrong prefix",
        "xml-i nimeruum on seotud vale eesliitega" },
    { N, XML_NS_ERR_XML_NAMESPACE, "xml namespace URI cannot be the default namespace",
        "xml-i nimeruum ei saa olla vaikenimeruum" },
    { N, XML_NS_ERR_XML_NAMESPACE, "redefinition of the xmlns prefix is forbidden",
        "Eesliidet xmlns ei tohi deklareerida" },
    { N, XML_NS_ERR_XML_NAMESPACE, "reuse of the xmlns namespace name is forbidden",
        "xmlns-i nimeruumi ei tohi deklareerida" },
    { N, XML_NS_ERR_XML_NAMESPACE, ".*", "Nimeruumi deklaratsioon ei ole lubatud" },
    { N, XML_NS_ERR_UNDEFINED_NAMESPACE, "Namespace prefix (.*) for (.*) on (.*) is not defined",
        "Nimeruumi eesliide {1} (atribuut {2} elemendil {3}) on deklareerimata" },
    { N, XML_NS_ERR_UNDEFINED_NAMESPACE, "Namespace prefix (.*) on (.*) is not defined",
        "Nimeruumi eesliide {1} (element {2}) on deklareerimata" },
    { N, XML_NS_ERR_UNDEFINED_NAMESPACE, ".*", "Nimeruumi eesliide on deklareerimata" },
    { N, XML_NS_ERR_QNAME, "Failed to parse QName '(.*)'", "Nimi '{1}' ei ole korrektne nimeruumiga nimi" },
    { N, XML_NS_ERR_QNAME, ".*", "Nimi ei ole korrektne nimeruumiga nimi" },
    { N, XML_NS_ERR_ATTRIBUTE_REDEFINED, "Namespaced Attribute (.*) in '(.*)' redefined",
        "Nimeruumi '{2}' atribuut {1} on elemendil mitu korda" },
    { N, XML_NS_ERR_ATTRIBUTE_REDEFINED, ".*", "Nimeruumiga atribuut on elemendil mitu korda" },
    { N, XML_NS_ERR_EMPTY, ".*", "Tühi nimeruumi nimi" },
    { N, XML_NS_ERR_COLON, "colons are forbidden from PI names '(.*)'",
        "Töötlemiskorralduse nimes '{1}' ei tohi olla koolonit" },
    { N, XML_NS_ERR_COLON, "colons are forbidden from entities names '(.*)'",
        "Olemi nimes '{1}' ei tohi olla koolonit" },
    { N, XML_NS_ERR_COLON, "colons are forbidden from notation names '(.*)'",
        "Noteeringu nimes '{1}' ei tohi olla koolonit" },
    { N, XML_NS_ERR_COLON, ".*", "Selles nimes ei tohi olla koolonit" },
    // Validity errors do not end a parse; one is shown only where nothing else explains a failure.
    { V, XML_DTD_ATTRIBUTE_DEFAULT, "Attribute (.*) of (.*): invalid default value",
        "Atribuudi {1} (element {2}) vaikeväärtus on vigane" },
    { V, XML_DTD_ELEM_REDEFINED, "Redefinition of element (.*)", "Element {1} on mitu korda deklareeritud" },
    { V, XML_DTD_ID_REDEFINED, "ID (.*) already defined", "ID {1} on juba kasutusel" },
    { V, XML_DTD_MULTIPLE_ID, "Element (.*) has too may ID attributes defined : (.*)",
        "Elemendil {1} on liiga palju ID-atribuute: {2}" },
    { D, XML_DTD_STANDALONE_DEFAULTED, "standalone: attribute (.*) on (.*) defaulted from external subset",
        "standalone: atribuudi {1} (element {2}) vaikeväärtus tuleb välisest alamhulgast" },
    { D, XML_DTD_DUP_TOKEN, "standalone: attribute (?:enumeration|notation) value token (.*) duplicated",
        "Atribuudi väärtuste loendis on {1} mitu korda" },
    { IO, XML_IO_LOAD_ERROR, "failed to load external entity \"(.*)\"", "Välist olemit \"{1}\" ei loeta" },
    { IO, XML_IO_LOAD_ERROR, ".*", "Välist olemit ei loeta" },
    { IO, XML_IO_NETWORK_ATTEMPT, "Attempt to load network entity (.*)", "Olemit {1} võrgust ei loeta" },
    { IO, XML_IO_NETWORK_ATTEMPT, ".*", "Olemit võrgust ei loeta" },
    { IO, XML_IO_ENCODER, ".*", "Kodeeringu teisendus ebaõnnestus" },
};

// A row of kWordings ready for matching. wordings() fills it by position from a braced list, so
// the order of these four members has to stay in step with that list; swapping the two ints would
// still compile and would compare domains with codes.
struct CompiledWording {
    int domain;
    int code;
    // Anchored at both ends, so a row fits the whole message or not at all. "Document is empty"
    // does not fit a longer text that merely contains these words. The dot also matches line
    // breaks, which lets a ".*" row take a message that spans several lines.
    QRegularExpression english;
    // Still holds its {1}, {2} placeholders; filled() replaces them separately for each message,
    // so the compiled row itself never changes.
    QString estonian;
};

// Gives the compiled form of kWordings in the same order. The order must survive, because
// estonianLibraryMessage stops at the first row that fits and relies on exact texts standing
// before general ones.
const std::vector<CompiledWording> &wordings()
{
    // Built by the first call and kept until the program ends, so the expressions are constructed
    // once and not for every message. The language makes concurrent first calls wait for a single
    // initialization, and if building throws, the next call tries again. Being const, the vector
    // cannot be changed by callers afterwards.
    static const std::vector<CompiledWording> compiled = [] {
        std::vector<CompiledWording> out;
        // The number of rows is known, so the vector gets its room at once and does not move the
        // expressions already built while it grows.
        out.reserve(std::size(kWordings));
        // A syntax error in a row's pattern does not show up at build time: QRegularExpression
        // then becomes invalid and matches nothing, so messages quietly drop to a later row of the
        // same code or to the fallback. Try a new row with a real message. Both texts are read as
        // UTF-8 since the Estonian has letters outside ASCII; the "ä" of "Mälu" is two bytes but
        // one character.
        for (const Wording &w : kWordings)
            out.push_back({ w.domain, w.code,
                QRegularExpression(QRegularExpression::anchoredPattern(QString::fromUtf8(w.english)),
                    QRegularExpression::DotMatchesEverythingOption),
                QString::fromUtf8(w.estonian) });
        return out;
    }();
    // The reference stays valid for the rest of the run, so callers can loop over the rows without
    // copying them.
    return compiled;
}

// {1}, {2}, ... replaced in one pass, so that a detail holding "{2}" stays as it is.
QString filled(const QString &pattern, const QRegularExpressionMatch &match)
{
    // Built separately from pattern, so captured text is appended and never scanned again. That is
    // what keeps braces inside a file name or an expression from being taken for placeholders.
    QString out;
    // Walks the pattern one character at a time and handles a placeholder as a unit of three. With
    // "Olem '{1}' on deklareerimata" and the message "Entity 'nbsp' not defined", the text up to
    // the first quote is copied, {1} gives nbsp, and the rest is copied, which makes "Olem 'nbsp'
    // on deklareerimata".
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // The length test comes first because at(i + 1) and at(i + 2) must lie inside the string;
        // a "{" among the last two characters is therefore plain text. Exactly one digit has to
        // stand between the braces, so "{12}" and "{x}" are copied as they are.
        if (pattern.at(i) == u'{' && i + 2 < pattern.size() && pattern.at(i + 1).isDigit()
            && pattern.at(i + 2) == u'}') {
            // The digit is the group number of the row's English pattern, counted from 1; 0 would
            // give the whole match. A number beyond the groups of that pattern yields an empty
            // string and no error, so a wrong placeholder shows only as a gap in the message.
            out += match.captured(pattern.at(i + 1).digitValue());
            // Skips the digit and the closing brace; the loop's own step then passes the opening
            // one. Without it the "1}" of each placeholder would follow the inserted detail.
            i += 2;
        } else {
            // A percent sign has no special meaning here, unlike in QString::arg, so
            // "Parameetriolemit %{1}; ei leitud" can put one right before a placeholder: for the
            // entity foo it gives "Parameetriolemit %foo; ei leitud".
            out += pattern.at(i);
        }
    }
    return out;
}

// What libxslt writes in fixed words (xsltTransformError's format strings); each line is
// matched whole. The details (names, expressions, files) stay as the processor wrote them.
struct StylesheetWording {
    // Follows the same rules as Wording::english, but is tried against a single trimmed line, so
    // it must not expect a line break. A final "\\.?" lets a row fit with or without the closing
    // full stop.
    const char *english;
    // Uses the same placeholders as the parser table. The row for a failing key expression, for
    // instance, names the key {2} before the expression {1}, the reverse of the English order.
    const char *estonian;
};

const StylesheetWording kStylesheetWordings[] = {
    { "compilation error: file (.*) line (\\d+) element (.*)", "Kompileerimisviga: fail {1}, rida {2}, element {3}" },
    { "compilation error: element (.*)", "Kompileerimisviga: element {1}" },
    { "compilation error: (.*)", "Kompileerimisviga: {1}" },
    { "runtime error: file (.*) line (\\d+) element (.*)", "Käitusviga: fail {1}, rida {2}, element {3}" },
    { "runtime error: element (.*)", "Käitusviga: element {1}" },
    { "runtime error: (.*)", "Käitusviga: {1}" },
    { "xsltParseStylesheetProcess : document is not a stylesheet",
        "Dokument ei ole stiileht (juurelement pole xsl:stylesheet)" },
    { "xsltParseStylesheetProcess : not an XSLT stylesheet", "Dokument ei ole XSLT stiileht" },
    { "The document is not a valid stylesheet", "Dokument ei ole korrektne stiileht" },
    { "The transformation failed", "Teisendus ebaõnnestus" },
    { "Unregistered function", "Tundmatu funktsioon" },
    { "xmlXPathCompOpEval: function (.*) not found", "XPath: funktsiooni {1} ei leitud" },
    { "XPath error : Unregistered function", "XPathi viga: tundmatu funktsioon" },
    { "XPath error : Undefined variable", "XPathi viga: määratlemata muutuja" },
    { "XPath error : Invalid expression", "XPathi viga: vigane avaldis" },
    { "XPath error : (.*)", "XPathi viga: {1}" },
    { "XPath evaluation returned no result\\.?", "XPathi avaldis ei andnud tulemust" },
    { "xmlXPathCompiledEval: evaluation failed", "XPathi avaldise arvutamine ebaõnnestus" },
    { "xmlXPathCompiledEval: (\\d+) objects? left on the stack\\.?", "XPath: virna jäi {1} objekti" },
    { "Variable '(.*)' has not been declared\\.?", "Muutuja '{1}' on deklareerimata" },
    { "Undefined variable", "Määratlemata muutuja" },
    { "Invalid expression", "Vigane avaldis" },
    { "(.*) : could not compile select expression '(.*)'", "{1}: valiku avaldist '{2}' ei õnnestunud kompileerida" },
    { "(.*) : could not compile test expression '(.*)'", "{1}: tingimuse avaldist '{2}' ei õnnestunud kompileerida" },
    { "xsl:(.*) : could not compile (.*) expression '(.*)'", "xsl:{1}: avaldist '{3}' ei õnnestunud kompileerida" },
    { "Failed to compile predicate", "Predikaati ei õnnestunud kompileerida" },
    { "Failed to compile the expression '(.*)' in the key '(.*)'\\.?",
        "Võtme '{2}' avaldist '{1}' ei õnnestunud kompileerida" },
    { "xsl:(.*) : missing select attribute", "xsl:{1}: atribuut select puudub" },
    { "xsl:(.*) : missing name attribute", "xsl:{1}: atribuut name puudub" },
    { "xsl:(.*) : missing test attribute", "xsl:{1}: atribuut test puudub" },
    { "xsl:(.*) : Missing name attribute", "xsl:{1}: atribuut name puudub" },
    { "xsl:call-template : template (.*) not found", "xsl:call-template: malli {1} ei leitud" },
    { "xsl:(.*) : template (.*) not found", "xsl:{1}: malli {2} ei leitud" },
    { "The XSLT-element '(.*)' is not allowed in this context\\.?", "XSLT element '{1}' ei ole siin lubatud" },
    { "The XSLT-element '(.*)' is not allowed at this position\\.?", "XSLT element '{1}' ei ole selles kohas lubatud" },
    { "The element '(.*)' is not allowed in this context\\.?", "Element '{1}' ei ole siin lubatud" },
    { "xsltParseStylesheetTop: unknown (.*) element", "Stiilehe tipptasemel on tundmatu element {1}" },
    { "xsltStylePreCompute: unknown xsl:(.*)", "Tundmatu XSLT element xsl:{1}" },
    { "xsltParseStylesheetImport : unable to load (.*)", "Moodulit {1} ei õnnestunud laadida (xsl:import)" },
    { "xsltParseStylesheetInclude : unable to load (.*)", "Moodulit {1} ei õnnestunud laadida (xsl:include)" },
    { "xsl:import : missing href attribute", "xsl:import: atribuut href puudub" },
    { "xsl:include : missing href attribute", "xsl:include: atribuut href puudub" },
    { "xsl:include : recursion detected on included URL (.*)", "xsl:include: moodul {1} kaasab iseennast" },
    { "xsl:import : recursion detected on imported URL (.*)", "xsl:import: moodul {1} impordib iseennast" },
    { "Global parameter (.*) already defined", "Globaalne parameeter {1} on juba määratud" },
    { "Global variable (.*) already defined", "Globaalne muutuja {1} on juba määratud" },
    { "Redefinition of variable or parameter (.*)\\.?", "Muutuja või parameeter {1} on juba määratud" },
    { "xsl:template: error duplicate name '(.*)'", "xsl:template: malli nimi '{1}' on korduv" },
    { "xsltApplySequenceConstructor: A potential infinite template recursion was detected\\.?",
        "Mallid kutsuvad üksteist tõenäoliselt lõputult" },
    { "You can adjust xsltMaxDepth \\(--maxdepth\\) in order to raise the maximum number of nested template calls "
      "and variables/params \\(currently set to (\\d+)\\)\\.?",
        "Pesastatud mallikutsete ja muutujate arvu piir on {1}" },
    { "Too many nested template calls or variables \\(the limit is (\\d+)\\): the stylesheet probably recurses "
      "without end",
        "Liiga palju pesastatud mallikutseid või muutujaid (piir on {1}): stiileht kutsub end tõenäoliselt lõputult" },
    { "Too many variables and parameters in use at once \\(the limit is (\\d+)\\): the stylesheet probably recurses "
      "without end",
        "Korraga on kasutusel liiga palju muutujaid ja parameetreid (piir on {1}): stiileht kutsub end tõenäoliselt "
        "lõputult" },
    { "xsl:output names the encoding (.*), which is not known", "xsl:output nimetab tundmatu kodeeringu {1}" },
    { "The document is nested too deeply to transform \\(depth (\\d+), at most (\\d+)\\)",
        "Dokument on teisendamiseks liiga sügavalt pesastatud (sügavus {1}, lubatud {2})" },
    { "A stylesheet parameter could not be set", "Stiilehe parameetrit ei õnnestunud määrata" },
    { "The result could not be written", "Tulemust ei õnnestunud kirjutada" },
    { "xsltDocumentFunction: failed to load (.*)", "Funktsioon document() ei saanud laadida: {1}" },
    { "document\\(\\) : failed to load (.*)", "Funktsioon document() ei saanud laadida: {1}" },
    { "xsl:message : terminate expecting 'yes' or 'no'", "xsl:message: terminate peab olema 'yes' või 'no'" },
    { "xsltValueOf: text copy failed", "xsl:value-of: teksti kopeerimine ebaõnnestus" },
    { "(.*): undefined namespace (.*)", "{1}: määratlemata nimeruum {2}" },
    { "Namespace prefix (.*) is not defined", "Nimeruumi eesliide {1} on deklareerimata" },
    { "(?:XSLT|xslt)?.*: Unsupported version (.*)", "Toetamata XSLT versioon {1}" },
    { "xsltCompileAttr: no namespace bound to prefix (.*)\\.?", "Eesliitega {1} pole nimeruumi seotud" },
    { "Attribute '(.*)': The content is expected to be a single text node when compiling an AVT\\.?",
        "Atribuut '{1}': väärtusmall peab olema üks tekst" },
    { "xsl:attribute: The effective name '(.*)' is not a valid QName\\.?",
        "xsl:attribute: nimi '{1}' ei ole korrektne nimi" },
    { "xsl:element: The effective name '(.*)' is not a valid QName\\.?",
        "xsl:element: nimi '{1}' ei ole korrektne nimi" },
    { "xsltCompilePattern : failed to compile '(.*)'", "Mustrit '{1}' ei õnnestunud kompileerida" },
    { "xsltCompileStepPattern : (.*)", "Mustri viga: {1}" },
    { "Unknown error", "Tundmatu viga" },
};

// The counterpart of wordings() for kStylesheetWordings. Pairs of expression and Estonian are
// enough, since these texts have no domain or code to compare. The table order is kept for
// estonianStylesheetMessage, which takes the first fit.
const std::vector<std::pair<QRegularExpression, QString>> &stylesheetWordings()
{
    // Initialized on the first call only, like the parser table, so a run that never reports a
    // stylesheet failure does not build these expressions at all.
    static const std::vector<std::pair<QRegularExpression, QString>> compiled = [] {
        std::vector<std::pair<QRegularExpression, QString>> out;
        out.reserve(std::size(kStylesheetWordings));
        // No option for line breaks is set here, unlike in wordings(): the caller splits the text
        // first, so a line being matched contains no line feed for the dot to stop at. The
        // anchoring matters just as much, or a short row such as "Undefined variable" would also
        // fit inside "XPath error : Undefined variable" and replace the whole line.
        for (const StylesheetWording &w : kStylesheetWordings)
            out.emplace_back(QRegularExpression(QRegularExpression::anchoredPattern(QString::fromUtf8(w.english))),
                QString::fromUtf8(w.estonian));
        return out;
    }();
    return compiled;
}

} // namespace

// Looks for the first row with the report's domain and code whose pattern fits the whole message,
// and fills its Estonian from the captured groups. It does not fail for an unknown report: the
// fallback at the end still returns a text with the English wording and the code.
QString estonianLibraryMessage(const LibraryReport &report)
{
    // libxml2 ends its messages with a line feed. The patterns are anchored at the very end of the
    // text, so without trimming "Document is empty" plus that line feed would not fit its row.
    const QString english = QString::fromUtf8(report.message).trimmed();
    // A linear search through the table in its written order. The cost is small, since the rows of
    // other codes are passed over after comparing two integers.
    for (const CompiledWording &w : wordings()) {
        // Comparing the numbers first does more than save time: many rows have the pattern ".*",
        // which fits any text, so without this test the first of them would answer for reports of
        // quite different codes.
        if (w.domain != report.domain || w.code != report.code)
            continue;
        // A message that is empty after trimming still fits a ".*" row, but not "(.+)", the single
        // row of XML_ERR_INTERNAL_ERROR, so that one goes to the fallback.
        const QRegularExpressionMatch match = w.english.match(english);
        // Returning at the first fit is what makes the order count. "Namespace prefix p for a on e
        // is not defined" fits two rows: the first yields p, a and e separately, while the later
        // one, if it were reached, would take "p for a" as the prefix.
        if (match.hasMatch())
            return filled(w.estonian, match);
    }
    // Reached when the domain and code have no row, or when none of their rows fits the text;
    // XML_ERR_DOCUMENT_EMPTY, for one, has two exact rows and no general one. The code is added so
    // that the message can still be looked up: "foo" with code 9999 gives "foo (libxml2 viga
    // 9999)". Both values go into one arg() call, because with two chained calls a "%2" inside the
    // English text would be replaced as well.
    return QStringLiteral("%1 (libxml2 viga %2)").arg(english, QString::number(report.code));
}

// Translates a text of several lines, each on its own, so one unknown line does not keep its
// neighbours in English. The number and order of the lines stay the same. A message whose quoted
// expression runs over a line break is seen as separate lines, and a row that expects the closing
// quote on the same line does not fit it.
QString estonianStylesheetMessage(const QString &text)
{
    // Empty parts are kept, so blank lines and a final line feed come back from the join: "a\n"
    // splits into "a" and an empty line. No row fits an empty line, since every pattern contains
    // some fixed text.
    QStringList lines = text.split(u'\n');
    // Taken by reference because a translated line is written back into the list in place.
    for (QString &line : lines) {
        // Trimmed into a separate copy, for matching only. A line that fits no row keeps its own
        // spacing, which matters for one that holds just a caret pointing into the expression
        // above it.
        const QString trimmed = line.trimmed();
        for (const auto &[english, estonian] : stylesheetWordings()) {
            // Details come from the trimmed line, so a translated line loses its former
            // indentation and any carriage return at its end.
            const QRegularExpressionMatch match = english.match(trimmed);
            if (match.hasMatch()) {
                // Overwrites only the list entry; trimmed still holds the English, so the match
                // and its captured texts do not depend on the string being replaced.
                line = filled(estonian, match);
                // Without this the search would go on with the same English line, and a broader
                // row further down would overwrite the better result: "XPath error : Undefined
                // variable" would first become "XPathi viga: määratlemata muutuja" and then,
                // through "XPath error : (.*)", "XPathi viga: Undefined variable".
                break;
            }
        }
    }
    // The same separator as in the split, so a text in which no line fits a row is returned
    // exactly as it came in.
    return lines.join(u'\n');
}

} // namespace sulvana
