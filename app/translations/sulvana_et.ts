<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="et_EE">
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>File</source>
        <translation>Fail</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Kaust</translation>
    </message>
    <message>
        <source>File Folder</source>
        <translation>Failikaust</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>Ketas</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <translation>Otsetee</translation>
    </message>
    <message>
        <source>Alias</source>
        <translation>Alias</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Tundmatu</translation>
    </message>
</context>
<context>
    <name>QAbstractSpinBox</name>
    <message>
        <source>&amp;Select All</source>
        <translation>&amp;Vali kõik</translation>
    </message>
    <message>
        <source>&amp;Step up</source>
        <translation>&amp;Suurenda</translation>
    </message>
    <message>
        <source>Step &amp;down</source>
        <translation>&amp;Vähenda</translation>
    </message>
</context>
<context>
    <name>QDialog</name>
    <message>
        <source>What&apos;s This?</source>
        <translation>Mis see on?</translation>
    </message>
</context>
<context>
    <name>QDialogButtonBox</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>QFileDialog</name>
    <message>
        <source>Look in:</source>
        <translation>Otsi asukohast:</translation>
    </message>
    <message>
        <source>File &amp;name:</source>
        <translation>Faili &amp;nimi:</translation>
    </message>
    <message>
        <source>Files of type:</source>
        <translation>Failitüüp:</translation>
    </message>
    <message>
        <source>Directory:</source>
        <translation>Kaust:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ava</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Ava</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Salvesta</translation>
    </message>
    <message>
        <source>&amp;Choose</source>
        <translation>&amp;Vali</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Salvesta nimega</translation>
    </message>
    <message>
        <source>Find Directory</source>
        <translation>Vali kaust</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Tagasi</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Edasi</translation>
    </message>
    <message>
        <source>Go back</source>
        <translation>Mine tagasi</translation>
    </message>
    <message>
        <source>Go forward</source>
        <translation>Mine edasi</translation>
    </message>
    <message>
        <source>Parent Directory</source>
        <translation>Ülemkaust</translation>
    </message>
    <message>
        <source>Go to the parent directory</source>
        <translation>Mine ülemkausta</translation>
    </message>
    <message>
        <source>Create New Folder</source>
        <translation>Loo uus kaust</translation>
    </message>
    <message>
        <source>Create a New Folder</source>
        <translation>Loo uus kaust</translation>
    </message>
    <message>
        <source>List View</source>
        <translation>Loendivaade</translation>
    </message>
    <message>
        <source>Change to list view mode</source>
        <translation>Lülitu loendivaatele</translation>
    </message>
    <message>
        <source>Detail View</source>
        <translation>Üksikasjavaade</translation>
    </message>
    <message>
        <source>Change to detail view mode</source>
        <translation>Lülitu üksikasjavaatele</translation>
    </message>
    <message>
        <source>Sidebar</source>
        <translation>Külgriba</translation>
    </message>
    <message>
        <source>List of places and bookmarks</source>
        <translation>Asukohtade ja järjehoidjate loend</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Failid</translation>
    </message>
    <message>
        <source>Directories</source>
        <translation>Kaustad</translation>
    </message>
    <message>
        <source>Recent Places</source>
        <translation>Viimati külastatud</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>Uus kaust</translation>
    </message>
    <message>
        <source>&amp;New Folder</source>
        <translation>&amp;Uus kaust</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>&amp;Nimeta ümber</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Kustuta</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Kustuta</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Eemalda</translation>
    </message>
    <message>
        <source>Show &amp;hidden files</source>
        <translation>Näita &amp;peidetud faile</translation>
    </message>
    <message>
        <source>Show </source>
        <translation>Näita veergu </translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Kõik failid (*)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Kõik failid (*)</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 on juba olemas.
Kas soovite selle asendada?</translation>
    </message>
    <message>
        <source>%1
File not found.
Please verify the correct file name was given.</source>
        <translation>%1
Faili ei leitud.
Kontrollige, kas faili nimi on õige.</translation>
    </message>
    <message>
        <source>%1
Directory not found.
Please verify the correct directory name was given.</source>
        <translation>%1
Kausta ei leitud.
Kontrollige, kas kausta nimi on õige.</translation>
    </message>
    <message>
        <source>Are you sure you want to delete &apos;%1&apos;?</source>
        <translation>Kas soovite kindlasti kustutada „%1“?</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is write protected.
Do you want to delete it anyway?</source>
        <translation>„%1“ on kirjutuskaitstud.
Kas kustutada see ikkagi?</translation>
    </message>
    <message>
        <source>Could not delete directory.</source>
        <translation>Kausta ei õnnestunud kustutada.</translation>
    </message>
</context>
<context>
    <name>QFileSystemModel</name>
    <message>
        <source>Name</source>
        <translation>Nimi</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Suurus</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Tüüp</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Liik</translation>
    </message>
    <message>
        <source>Date Modified</source>
        <translation>Muudetud</translation>
    </message>
    <message>
        <source>My Computer</source>
        <translation>Minu arvuti</translation>
    </message>
    <message>
        <source>Computer</source>
        <translation>Arvuti</translation>
    </message>
    <message>
        <source>Invalid filename</source>
        <translation>Vigane failinimi</translation>
    </message>
    <message>
        <source>&lt;b&gt;The name &quot;%1&quot; cannot be used.&lt;/b&gt;&lt;p&gt;Try using another name, with fewer characters or no punctuation marks.</source>
        <translation>&lt;b&gt;Nime „%1“ ei saa kasutada.&lt;/b&gt;&lt;p&gt;Proovige muud nime, lühemat või kirjavahemärkideta.</translation>
    </message>
</context>
<context>
    <name>QGnomeTheme</name>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Salvesta</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Loobu</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Sulge</translation>
    </message>
    <message>
        <source>Close without Saving</source>
        <translation>Sulge salvestamata</translation>
    </message>
</context>
<context>
    <name>QInputDialog</name>
    <message>
        <source>Enter a value:</source>
        <translation>Sisestage väärtus:</translation>
    </message>
</context>
<context>
    <name>QLineEdit</name>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Võta tagasi</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Tee uuesti</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>&amp;Lõika</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopeeri</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Aseta</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Kustuta</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Vali kõik</translation>
    </message>
</context>
<context>
    <name>QMessageBox</name>
    <message>
        <source>Show Details...</source>
        <translation>Näita üksikasju...</translation>
    </message>
    <message>
        <source>Hide Details...</source>
        <translation>Peida üksikasjad...</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvesta</translation>
    </message>
    <message>
        <source>Save All</source>
        <translation>Salvesta kõik</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ava</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Jah</translation>
    </message>
    <message>
        <source>Yes to &amp;All</source>
        <translation>Jah &amp;kõigile</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Ei</translation>
    </message>
    <message>
        <source>N&amp;o to All</source>
        <translation>E&amp;i kõigile</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Katkesta</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Proovi uuesti</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Eira</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Sulge</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Loobu</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Hülga</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Abi</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Rakenda</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Lähtesta</translation>
    </message>
    <message>
        <source>Restore Defaults</source>
        <translation>Taasta vaikeväärtused</translation>
    </message>
</context>
<context>
    <name>QPrintDialog</name>
    <message>
        <source>Print</source>
        <translation>Printimine</translation>
    </message>
    <message>
        <source>&amp;Print</source>
        <translation>&amp;Prindi</translation>
    </message>
    <message>
        <source>&amp;Options &gt;&gt;</source>
        <translation>&amp;Valikud &gt;&gt;</translation>
    </message>
    <message>
        <source>&amp;Options &lt;&lt;</source>
        <translation>&amp;Valikud &lt;&lt;</translation>
    </message>
    <message>
        <source>Print to File (PDF)</source>
        <translation>Prindi faili (PDF)</translation>
    </message>
    <message>
        <source>Local file</source>
        <translation>Kohalik fail</translation>
    </message>
    <message>
        <source>Write PDF file</source>
        <translation>Kirjuta PDF-fail</translation>
    </message>
    <message>
        <source>Print To File ...</source>
        <translation>Prindi faili …</translation>
    </message>
    <message>
        <source>%1 is a directory.
Please choose a different file name.</source>
        <translation>%1 on kaust.
Palun vali muu failinimi.</translation>
    </message>
    <message>
        <source>File %1 is not writable.
Please choose a different file name.</source>
        <translation>Faili %1 ei saa kirjutada.
Palun vali muu failinimi.</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to overwrite it?</source>
        <translation>%1 on juba olemas.
Kas kirjutada see üle?</translation>
    </message>
    <message>
        <source>Options &apos;Pages Per Sheet&apos; and &apos;Page Set&apos; cannot be used together.
Please turn one of those options off.</source>
        <translation>Valikuid „Lehekülgi lehel“ ja „Leheküljed“ ei saa koos kasutada.
Palun lülita üks neist välja.</translation>
    </message>
    <message>
        <source>All Pages</source>
        <translation>Kõik leheküljed</translation>
    </message>
    <message>
        <source>Odd Pages</source>
        <translation>Paaritud leheküljed</translation>
    </message>
    <message>
        <source>Even Pages</source>
        <translation>Paarisleheküljed</translation>
    </message>
    <message>
        <source>The &apos;From&apos; value cannot be greater than the &apos;To&apos; value.</source>
        <translation>Väärtus „Alates“ ei saa olla suurem kui „Kuni“.</translation>
    </message>
</context>
<context>
    <name>QPrintSettingsOutput</name>
    <message>
        <source>Form</source>
        <translation>Vorm</translation>
    </message>
    <message>
        <source>Copies</source>
        <translation>Koopiad</translation>
    </message>
    <message>
        <source>Print range</source>
        <translation>Prindivahemik</translation>
    </message>
    <message>
        <source>Print all</source>
        <translation>Prindi kõik</translation>
    </message>
    <message>
        <source>Pages from</source>
        <translation>Leheküljed alates</translation>
    </message>
    <message>
        <source>to</source>
        <translation>kuni</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Leheküljed</translation>
    </message>
    <message>
        <source>Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.</source>
        <translation>Leheküljed või vahemikud komadega eraldatult; vahemik on kaks sidekriipsuga eraldatud numbrit. Näiteks 3,5-7,9 prindib leheküljed 3, 5, 6, 7 ja 9.</translation>
    </message>
    <message>
        <source>Current Page</source>
        <translation>Praegune lehekülg</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation>Valik</translation>
    </message>
    <message>
        <source>Page Set:</source>
        <translation>Leheküljed:</translation>
    </message>
    <message>
        <source>Output Settings</source>
        <translation>Väljundi seaded</translation>
    </message>
    <message>
        <source>Copies:</source>
        <translation>Koopiaid:</translation>
    </message>
    <message>
        <source>Collate</source>
        <translation>Järjesta koopiad</translation>
    </message>
    <message>
        <source>Reverse</source>
        <translation>Tagantpoolt</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Valikud</translation>
    </message>
    <message>
        <source>Color Mode</source>
        <translation>Värvirežiim</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Värviline</translation>
    </message>
    <message>
        <source>Grayscale</source>
        <translation>Halltoonides</translation>
    </message>
    <message>
        <source>Double Sided Printing</source>
        <translation>Kahepoolne printimine</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Väljas</translation>
    </message>
    <message>
        <source>Long side binding</source>
        <translation>Köide pikal küljel</translation>
    </message>
    <message>
        <source>Short side binding</source>
        <translation>Köide lühikesel küljel</translation>
    </message>
</context>
<context>
    <name>QPrintWidget</name>
    <message>
        <source>Form</source>
        <translation>Vorm</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>Printer</translation>
    </message>
    <message>
        <source>&amp;Name:</source>
        <translation>&amp;Nimi:</translation>
    </message>
    <message>
        <source>P&amp;roperties</source>
        <translation>&amp;Omadused</translation>
    </message>
    <message>
        <source>Location:</source>
        <translation>Asukoht:</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Eelvaade</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Tüüp:</translation>
    </message>
    <message>
        <source>Output &amp;file:</source>
        <translation>Väljund&amp;fail:</translation>
    </message>
</context>
<context>
    <name>QScrollBar</name>
    <message>
        <source>Scroll here</source>
        <translation>Keri siia</translation>
    </message>
    <message>
        <source>Left edge</source>
        <translation>Vasak serv</translation>
    </message>
    <message>
        <source>Right edge</source>
        <translation>Parem serv</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>Algusesse</translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation>Lõppu</translation>
    </message>
    <message>
        <source>Page left</source>
        <translation>Lehekülg vasakule</translation>
    </message>
    <message>
        <source>Page right</source>
        <translation>Lehekülg paremale</translation>
    </message>
    <message>
        <source>Page up</source>
        <translation>Lehekülg üles</translation>
    </message>
    <message>
        <source>Page down</source>
        <translation>Lehekülg alla</translation>
    </message>
    <message>
        <source>Scroll left</source>
        <translation>Keri vasakule</translation>
    </message>
    <message>
        <source>Scroll right</source>
        <translation>Keri paremale</translation>
    </message>
    <message>
        <source>Scroll up</source>
        <translation>Keri üles</translation>
    </message>
    <message>
        <source>Scroll down</source>
        <translation>Keri alla</translation>
    </message>
</context>
<context>
    <name>QSpiAccessibleBridge</name>
    <message>
        <source>invalid role</source>
        <translation>vigane roll</translation>
    </message>
    <message>
        <source>title bar</source>
        <translation>tiitliriba</translation>
    </message>
    <message>
        <source>menu bar</source>
        <translation>menüüriba</translation>
    </message>
    <message>
        <source>scroll bar</source>
        <translation>kerimisriba</translation>
    </message>
    <message>
        <source>grip</source>
        <translation>haarats</translation>
    </message>
    <message>
        <source>sound</source>
        <translation>heli</translation>
    </message>
    <message>
        <source>cursor</source>
        <translation>kursor</translation>
    </message>
    <message>
        <source>text caret</source>
        <translation>tekstikursor</translation>
    </message>
    <message>
        <source>alert message</source>
        <translation>hoiatusteade</translation>
    </message>
    <message>
        <source>frame</source>
        <translation>raam</translation>
    </message>
    <message>
        <source>filler</source>
        <translation>täide</translation>
    </message>
    <message>
        <source>popup menu</source>
        <translation>hüpikmenüü</translation>
    </message>
    <message>
        <source>menu item</source>
        <translation>menüükirje</translation>
    </message>
    <message>
        <source>tool tip</source>
        <translation>kohtspikker</translation>
    </message>
    <message>
        <source>application</source>
        <translation>rakendus</translation>
    </message>
    <message>
        <source>document</source>
        <translation>dokument</translation>
    </message>
    <message>
        <source>panel</source>
        <translation>paneel</translation>
    </message>
    <message>
        <source>chart</source>
        <translation>diagramm</translation>
    </message>
    <message>
        <source>dialog</source>
        <translation>dialoog</translation>
    </message>
    <message>
        <source>separator</source>
        <translation>eraldaja</translation>
    </message>
    <message>
        <source>tool bar</source>
        <translation>tööriistariba</translation>
    </message>
    <message>
        <source>status bar</source>
        <translation>olekuriba</translation>
    </message>
    <message>
        <source>table</source>
        <translation>tabel</translation>
    </message>
    <message>
        <source>column header</source>
        <translation>veerupäis</translation>
    </message>
    <message>
        <source>row header</source>
        <translation>reapäis</translation>
    </message>
    <message>
        <source>column</source>
        <translation>veerg</translation>
    </message>
    <message>
        <source>row</source>
        <translation>rida</translation>
    </message>
    <message>
        <source>cell</source>
        <translation>lahter</translation>
    </message>
    <message>
        <source>link</source>
        <translation>link</translation>
    </message>
    <message>
        <source>help balloon</source>
        <translation>abimull</translation>
    </message>
    <message>
        <source>assistant</source>
        <translation>abiline</translation>
    </message>
    <message>
        <source>list</source>
        <translation>loend</translation>
    </message>
    <message>
        <source>list item</source>
        <translation>loendi kirje</translation>
    </message>
    <message>
        <source>tree</source>
        <translation>puu</translation>
    </message>
    <message>
        <source>tree item</source>
        <translation>puu kirje</translation>
    </message>
    <message>
        <source>page tab</source>
        <translation>kaart</translation>
    </message>
    <message>
        <source>property page</source>
        <translation>atribuudileht</translation>
    </message>
    <message>
        <source>indicator</source>
        <translation>indikaator</translation>
    </message>
    <message>
        <source>graphic</source>
        <translation>pilt</translation>
    </message>
    <message>
        <source>label</source>
        <translation>silt</translation>
    </message>
    <message>
        <source>text</source>
        <translation>tekst</translation>
    </message>
    <message>
        <source>push button</source>
        <translation>nupp</translation>
    </message>
    <message>
        <source>check box</source>
        <translation>märkeruut</translation>
    </message>
    <message>
        <source>radio button</source>
        <translation>raadionupp</translation>
    </message>
    <message>
        <source>combo box</source>
        <translation>liitboks</translation>
    </message>
    <message>
        <source>progress bar</source>
        <translation>edenemisriba</translation>
    </message>
    <message>
        <source>dial</source>
        <translation>ketas</translation>
    </message>
    <message>
        <source>hotkey field</source>
        <translation>kiirklahvi väli</translation>
    </message>
    <message>
        <source>slider</source>
        <translation>liugur</translation>
    </message>
    <message>
        <source>spin box</source>
        <translation>arvuväli</translation>
    </message>
    <message>
        <source>canvas</source>
        <translation>lõuend</translation>
    </message>
    <message>
        <source>animation</source>
        <translation>animatsioon</translation>
    </message>
    <message>
        <source>equation</source>
        <translation>valem</translation>
    </message>
    <message>
        <source>button with drop down</source>
        <translation>ripploendiga nupp</translation>
    </message>
    <message>
        <source>button menu</source>
        <translation>menüünupp</translation>
    </message>
    <message>
        <source>button with drop down grid</source>
        <translation>ruudustikuga ripploendinupp</translation>
    </message>
    <message>
        <source>space</source>
        <translation>tühik</translation>
    </message>
    <message>
        <source>page tab list</source>
        <translation>kaartide loend</translation>
    </message>
    <message>
        <source>clock</source>
        <translation>kell</translation>
    </message>
    <message>
        <source>splitter</source>
        <translation>jaotur</translation>
    </message>
    <message>
        <source>layered pane</source>
        <translation>kihiline paan</translation>
    </message>
    <message>
        <source>web document</source>
        <translation>veebidokument</translation>
    </message>
    <message>
        <source>paragraph</source>
        <translation>lõik</translation>
    </message>
    <message>
        <source>section</source>
        <translation>jaotis</translation>
    </message>
    <message>
        <source>color chooser</source>
        <translation>värvivalija</translation>
    </message>
    <message>
        <source>footer</source>
        <translation>jalus</translation>
    </message>
    <message>
        <source>form</source>
        <translation>vorm</translation>
    </message>
    <message>
        <source>heading</source>
        <translation>pealkiri</translation>
    </message>
    <message>
        <source>note</source>
        <translation>märkus</translation>
    </message>
    <message>
        <source>complementary content</source>
        <translation>täiendav sisu</translation>
    </message>
    <message>
        <source>terminal</source>
        <translation>terminal</translation>
    </message>
    <message>
        <source>desktop</source>
        <translation>töölaud</translation>
    </message>
    <message>
        <source>notification</source>
        <translation>teavitus</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>tundmatu</translation>
    </message>
</context>
<context>
    <name>QTabBar</name>
    <message>
        <source>Scroll Left</source>
        <translation>Keri vasakule</translation>
    </message>
    <message>
        <source>Scroll Right</source>
        <translation>Keri paremale</translation>
    </message>
</context>
<context>
    <name>QUnicodeControlCharacterMenu</name>
    <message>
        <source>Insert Unicode control character</source>
        <translation>Lisa Unicode&apos;i juhtmärk</translation>
    </message>
</context>
<context>
    <name>QWebEnginePage</name>
    <message>
        <source>Stop</source>
        <translation>Peata</translation>
    </message>
    <message>
        <source>Open link in this window</source>
        <translation>Ava link selles aknas</translation>
    </message>
    <message>
        <source>Open link in new background tab</source>
        <translation>Ava link uuel taustakaardil</translation>
    </message>
    <message>
        <source>&amp;Bold</source>
        <translation>&amp;Paks</translation>
    </message>
    <message>
        <source>&amp;Italic</source>
        <translation>&amp;Kaldkiri</translation>
    </message>
    <message>
        <source>&amp;Underline</source>
        <translation>&amp;Allajoonitud</translation>
    </message>
    <message>
        <source>&amp;Strikethrough</source>
        <translation>&amp;Läbikriipsutatud</translation>
    </message>
    <message>
        <source>Align &amp;Left</source>
        <translation>Joonda &amp;vasakule</translation>
    </message>
    <message>
        <source>Align &amp;Center</source>
        <translation>Joonda &amp;keskele</translation>
    </message>
    <message>
        <source>Align &amp;Right</source>
        <translation>Joonda &amp;paremale</translation>
    </message>
    <message>
        <source>Align &amp;Justified</source>
        <translation>&amp;Rööpjoonda</translation>
    </message>
    <message>
        <source>Insert &amp;Unordered List</source>
        <translation>Lisa &amp;täpploend</translation>
    </message>
    <message>
        <source>Insert &amp;Ordered List</source>
        <translation>Lisa &amp;numberloend</translation>
    </message>
    <message>
        <source>&amp;Indent</source>
        <translation>&amp;Taanda</translation>
    </message>
    <message>
        <source>&amp;Outdent</source>
        <translation>Vä&amp;henda taanet</translation>
    </message>
    <message>
        <source>Unselect</source>
        <translation>Tühista valik</translation>
    </message>
    <message>
        <source>Toggle Mute</source>
        <translation>Heli sisse/välja</translation>
    </message>
    <message>
        <source>Toggle Play/Pause</source>
        <translation>Esita/peata</translation>
    </message>
    <message>
        <source>Reload and Bypass Cache</source>
        <translation>Laadi uuesti vahemälust mööda minnes</translation>
    </message>
    <message>
        <source>Close Page</source>
        <translation>Sulge leht</translation>
    </message>
    <message>
        <source>Are you sure you want to leave this page? Changes that you made may not be saved.</source>
        <translation>Kas soovite kindlasti sellelt lehelt lahkuda? Tehtud muudatused võivad jääda salvestamata.</translation>
    </message>
</context>
<context>
    <name>QWebEngineView</name>
    <message>
        <source>Select folder to upload</source>
        <translation>Vali üleslaaditav kaust</translation>
    </message>
</context>
<context>
    <name>QWhatsThisAction</name>
    <message>
        <source>What&apos;s This?</source>
        <translation>Mis see on?</translation>
    </message>
</context>
<context>
    <name>QWidgetTextControl</name>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Võta tagasi</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Tee uuesti</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>&amp;Lõika</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopeeri</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Aseta</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Kustuta</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Vali kõik</translation>
    </message>
    <message>
        <source>Copy &amp;Link Location</source>
        <translation>Kopeeri &amp;lingi aadress</translation>
    </message>
</context>
<context>
    <name>RenderViewContextMenuQt</name>
    <message>
        <source>Back</source>
        <translation>Tagasi</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Edasi</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Laadi uuesti</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Lõika</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopeeri</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Aseta</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Võta tagasi</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Tee uuesti</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Vali kõik</translation>
    </message>
    <message>
        <source>Paste and match style</source>
        <translation>Aseta ja sobita laad</translation>
    </message>
    <message>
        <source>Open link in new window</source>
        <translation>Ava link uues aknas</translation>
    </message>
    <message>
        <source>Open link in new tab</source>
        <translation>Ava link uuel kaardil</translation>
    </message>
    <message>
        <source>Copy link address</source>
        <translation>Kopeeri lingi aadress</translation>
    </message>
    <message>
        <source>Save link</source>
        <translation>Salvesta link</translation>
    </message>
    <message>
        <source>Copy image</source>
        <translation>Kopeeri pilt</translation>
    </message>
    <message>
        <source>Copy image address</source>
        <translation>Kopeeri pildi aadress</translation>
    </message>
    <message>
        <source>Save image</source>
        <translation>Salvesta pilt</translation>
    </message>
    <message>
        <source>Copy media address</source>
        <translation>Kopeeri meedia aadress</translation>
    </message>
    <message>
        <source>Show controls</source>
        <translation>Näita juhtnuppe</translation>
    </message>
    <message>
        <source>Loop</source>
        <translation>Korda</translation>
    </message>
    <message>
        <source>Save media</source>
        <translation>Salvesta meedia</translation>
    </message>
    <message>
        <source>Inspect</source>
        <translation>Uuri</translation>
    </message>
    <message>
        <source>Exit full screen</source>
        <translation>Välju täisekraanist</translation>
    </message>
    <message>
        <source>Save page</source>
        <translation>Salvesta leht</translation>
    </message>
    <message>
        <source>View page source</source>
        <translation>Näita lehe lähteteksti</translation>
    </message>
</context>
</TS>
