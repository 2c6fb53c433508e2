// The XPath tokenizer the quick paths read expressions with: token kinds and extents, bracket
// depth and pairs, and the text it refuses.
#include "xml/XPathTokens.h"

#include <QTest>

using namespace sulvana;

namespace {

// One word per token: brackets with their depth, other tokens as kind:text.
QByteArray describe(const XPathTokens &t)
{
    using Kind = XPathTokens::Kind;
    // Folding all tokens into one string lets a single comparison check their number, order, kind
    // and extent.
    QByteArray out;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QByteArray text = t.text(i).toByteArray();
        QByteArray word;
        switch (t[i].kind) {
        case Kind::Literal:
            word = "lit:" + text;
            break;
        case Kind::Number:
            word = "num:" + text;
            break;
        case Kind::Name:
            word = "name:" + text;
            break;
        case Kind::Function:
            word = "fn:" + text;
            break;
        case Kind::Axis:
            word = "axis:" + text;
            break;
        case Kind::Variable:
            word = "var:" + text;
            break;
        case Kind::Operator:
            word = "op:" + text;
            break;
        case Kind::OpenParen:
        case Kind::CloseParen:
        case Kind::OpenBracket:
        case Kind::CloseBracket:
            // Depth is the number of brackets already open around this one, so a pair shows the
            // same number: an outermost pair reads (0 and )0.
            word = text + QByteArray::number(t[i].depth);
            break;
        // Kinds without a label of their own, such as the comma, /, //, @, . and .., appear as
        // bare text.
        default:
            word = text;
        }
        out += (out.isEmpty() ? "" : " ") + word;
    }
    // The tokens read before the refusal are kept in the output. With none, the result is "
    // (unclean)", leading space included, as the "$ without a name" row expects.
    return t.isClean() ? out : out + " (unclean)";
}

} // namespace

class TestXPathTokens : public QObject
{
    Q_OBJECT

private slots:
    void tokens_data();
    void tokens();
};

void TestXPathTokens::tokens_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QByteArray>("tokens");

    QTest::newRow("literals holding brackets and quotes")
        << QByteArray("concat('a](', \"b'[)\", '\"', \"\")")
        << QByteArray("fn:concat (0 lit:'a](' , lit:\"b'[)\" , lit:'\"' , lit:\"\" )0");
    // Inside a name - and . are name characters, so a-b.c is one token. A minus is never part of a
    // number: -1 gives an operator and then num:1.
    QTest::newRow("names with - and .") << QByteArray("a-b.c - d.e -1 _x.-")
                                        << QByteArray("name:a-b.c op:- name:d.e op:- num:1 name:_x.-");
    // The same word changes kind by position: at the start or after an operator it is a name,
    // after an operand it is an operator.
    QTest::newRow("div and mod as names and operators")
        << QByteArray("div div div mod mod") << QByteArray("name:div op:div name:div op:mod name:mod");
    // After /, @, [ or an operator an operand must follow, so these words are names there; the and
    // after @or follows a complete step and is an operator.
    QTest::newRow("operator names after a step") << QByteArray("a/and | @or and div[or]")
                                                 << QByteArray("name:a / name:and op:| @ name:or op:and name:div [0 "
                                                               "name:or ]0");
    // The star obeys the same rule: after ( it is a name test, after ) it multiplies. In p:* it
    // belongs to the name token.
    QTest::newRow("* as name test and operator")
        << QByteArray("* * */@*|p:* * count(*)*2")
        << QByteArray("name:* op:* name:* / @ name:* op:| name:p:* op:* fn:count (0 name:* )0 op:* num:2");
    // Round and square brackets share one depth count: (d) stands inside the outer [ and so gets
    // 1, while [2] opens after that one has closed and is back at 0.
    QTest::newRow("nested predicates") << QByteArray("//a[b[@c = 1] and (d)][2]")
                                       << QByteArray("// name:a [0 name:b [1 @ name:c op:= num:1 ]1 op:and (1 "
                                                     "name:d )1 ]0 [0 num:2 ]0");
    // An axis token runs through its colons and keeps the spaces between, hence "child ::" as one
    // text. A function is recognised across a space before its bracket, but its text stops at the
    // name.
    QTest::newRow("axes, node tests and calls")
        << QByteArray("child :: x/text() | ancestor-or-self::p:y/key ('k', .)")
        << QByteArray("axis:child :: name:x / fn:text (0 )0 op:| axis:ancestor-or-self:: name:p:y / fn:key (0 "
                      "lit:'k' , . )0");
    // The dot in 3. belongs to the number, so the star after it is an operator and the next two
    // dots form one token. Two-character operators are taken whole.
    QTest::newRow("variables, numbers and dots") << QByteArray("$p:x+.5 -3.*..!=. <= 1.25>=$y<2>0")
                                                 << QByteArray("var:$p:x op:+ num:.5 op:- num:3. op:* .. op:!= . "
                                                               "op:<= num:1.25 op:>= var:$y op:< num:2 op:> num:0");
    QTest::newRow("prefixed function") << QByteArray("ex:last() = last()")
                                       << QByteArray("fn:ex:last (0 )0 op:= fn:last (0 )0");
    // Offsets are bytes: the tokens after a multi-byte name still cut the text right.
    QTest::newRow("non-ASCII name") << QByteArray("\xc3\xa4l[@\xc3\xb5 = 'x']")
                                    << QByteArray("name:\xc3\xa4l [0 @ name:\xc3\xb5 op:= lit:'x' ]0");
    // Blank input yields no tokens and still counts as clean.
    QTest::newRow("empty") << QByteArray("  ") << QByteArray("");

    // The refused literal gets no token, while the comma before it stays.
    QTest::newRow("open literal") << QByteArray("concat('a', 'b)") << QByteArray("fn:concat (0 lit:'a' , (unclean)");
    // Every token is read here; only the end of the text shows that the first bracket was never
    // closed.
    QTest::newRow("unclosed bracket") << QByteArray("key('k', (1)[1]")
                                      << QByteArray("fn:key (0 lit:'k' , (1 num:1 )1 [1 num:1 ]1 (unclean)");
    // A closing bracket of the wrong shape is refused and not listed.
    QTest::newRow("mismatched bracket") << QByteArray("a[1)") << QByteArray("name:a [0 num:1 (unclean)");
    QTest::newRow("closing first") << QByteArray("a]") << QByteArray("name:a (unclean)");
    // The ! is accepted only as part of !=. Reading stops there, so b is never listed.
    QTest::newRow("lone !") << QByteArray("a ! b") << QByteArray("name:a (unclean)");
    QTest::newRow("$ without a name") << QByteArray("$ x") << QByteArray(" (unclean)");
    // The name is refused together with its dangling colon, so not even a is listed.
    QTest::newRow("prefix without a name") << QByteArray("a: b") << QByteArray(" (unclean)");
    QTest::newRow("stray character") << QByteArray("a # b") << QByteArray("name:a (unclean)");
}

void TestXPathTokens::tokens()
{
    QFETCH(QByteArray, expression);
    QFETCH(QByteArray, tokens);
    const XPathTokens t(expression);
    QCOMPARE(describe(t), tokens);
    // Each bracket names its pair, and the pair names it back.
    for (qsizetype i = 0; i < t.size(); ++i) {
        // Tokens with a negative partner are skipped. In the nested predicates row the [ at index
        // 2 and the ] at index 14 must name each other, and the inner square pair is 4 and 9.
        const qsizetype pair = t[i].partner;
        if (pair >= 0) {
            QCOMPARE(t[pair].partner, i);
            QCOMPARE(t[pair].depth, t[i].depth);
        }
    }
}

QTEST_GUILESS_MAIN(TestXPathTokens)
#include "tst_core_xpathtokens.moc"
