<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sr">
  <context>
    <name>QPageSize</name>
    <message>
      <source>Envelope Monarch</source>
      <translation>Koverta Monarch</translation>
    </message>
    <message>
      <source>Envelope You 4</source>
      <translation>Koverta You 4</translation>
    </message>
    <message>
      <source>Envelope US 10</source>
      <translation>Koverta US 10</translation>
    </message>
    <message>
      <source>Envelope US 11</source>
      <translation>Koverta US 11</translation>
    </message>
    <message>
      <source>Envelope US 12</source>
      <translation>Koverta US 12</translation>
    </message>
    <message>
      <source>Envelope US 14</source>
      <translation>Koverta US 14</translation>
    </message>
    <message>
      <source>Envelope PRC 1</source>
      <translation>Koverta PRC 1</translation>
    </message>
    <message>
      <source>Envelope PRC 2</source>
      <translation>Koverta PRC 2</translation>
    </message>
    <message>
      <source>Envelope PRC 3</source>
      <translation>Koverta PRC 3</translation>
    </message>
    <message>
      <source>Envelope PRC 4</source>
      <translation>Koverta PRC 4</translation>
    </message>
    <message>
      <source>Envelope PRC 5</source>
      <translation>Koverta PRC 5</translation>
    </message>
    <message>
      <source>Envelope PRC 6</source>
      <translation>Koverta PRC 6</translation>
    </message>
    <message>
      <source>Envelope PRC 7</source>
      <translation>Koverta PRC 7</translation>
    </message>
    <message>
      <source>Envelope PRC 8</source>
      <translation>Koverta PRC 8</translation>
    </message>
    <message>
      <source>Envelope PRC 9</source>
      <translation>Koverta PRC 9</translation>
    </message>
    <message>
      <source>Envelope C65</source>
      <translation>Koverta C65</translation>
    </message>
    <message>
      <source>Envelope DL</source>
      <translation>Koverta DL</translation>
    </message>
    <message>
      <source>Envelope B4</source>
      <translation>Koverta B4</translation>
    </message>
    <message>
      <source>Envelope B5</source>
      <translation>Koverta B5</translation>
    </message>
    <message>
      <source>Envelope B6</source>
      <translation>Koverta B6</translation>
    </message>
    <message>
      <source>Envelope C0</source>
      <translation>Koverta C0</translation>
    </message>
    <message>
      <source>Envelope C1</source>
      <translation>Koverta C1</translation>
    </message>
    <message>
      <source>Envelope C2</source>
      <translation>Koverta C2</translation>
    </message>
    <message>
      <source>Envelope C3</source>
      <translation>Koverta C3</translation>
    </message>
    <message>
      <source>Envelope C4</source>
      <translation>Koverta C4</translation>
    </message>
    <message>
      <source>Envelope C5</source>
      <translation>Koverta C5</translation>
    </message>
    <message>
      <source>Envelope C6</source>
      <translation>Koverta C6</translation>
    </message>
    <message>
      <source>Envelope C7</source>
      <translation>Koverta C7</translation>
    </message>
    <message>
      <source>Custom</source>
      <translation>Prilagođeno</translation>
    </message>
    <message>
      <source>A3 Extra</source>
      <translation>A3 ekstra</translation>
    </message>
    <message>
      <source>A4 Extra</source>
      <translation>A4 ekstra</translation>
    </message>
    <message>
      <source>A4 Small</source>
      <translation>A4 mala</translation>
    </message>
    <message>
      <source>Postcard</source>
      <translation>Razglednica</translation>
    </message>
    <message>
      <source>A5 Extra</source>
      <translation>A5 ekstra</translation>
    </message>
    <message>
      <source>B5 Extra</source>
      <translation>B5 ekstra</translation>
    </message>
    <message>
      <source>Envelope Invite</source>
      <translation>Koverta Invite</translation>
    </message>
    <message>
      <source>Envelope Chou 3</source>
      <translation>Koverta Chou 3</translation>
    </message>
    <message>
      <source>Envelope Chou 4</source>
      <translation>Koverta Chou 4</translation>
    </message>
    <message>
      <source>Envelope PRC 10</source>
      <translation>Koverta PRC 10</translation>
    </message>
    <message>
      <source>Envelope Kaku 2</source>
      <translation>Koverta Kaku 2</translation>
    </message>
    <message>
      <source>Envelope Kaku 3</source>
      <translation>Koverta Kaku 3</translation>
    </message>
    <message>
      <source>Envelope US 9</source>
      <translation>Koverta US 9</translation>
    </message>
    <message>
      <source>%1 x %2 in</source>
      <translation>%1 × %2 in</translation>
    </message>
    <message>
      <source>Custom (%1in x %2in)</source>
      <translation>Prilagođeno (%1in × %2in)</translation>
    </message>
    <message>
      <source>Custom (%1mm x %2mm)</source>
      <translation>Prilagođeno (%1mm × %2mm)</translation>
    </message>
    <message>
      <source>Custom (%1CC x %2CC)</source>
      <translation>Prilagođeno (%1CC × %2CC)</translation>
    </message>
    <message>
      <source>Custom (%1DD x %2DD)</source>
      <translation>Prilagođeno (%1DD × %2DD)</translation>
    </message>
    <message>
      <source>Custom (%1pc x %2pc)</source>
      <translation>Prilagođeno (%1pc × %2pc)</translation>
    </message>
    <message>
      <source>Custom (%1pt x %2pt)</source>
      <translation>Prilagođeno (%1pt × %2pt)</translation>
    </message>
    <message>
      <source>Envelope Italian</source>
      <translation>Koverta Italian</translation>
    </message>
    <message>
      <source>Double Postcard</source>
      <translation>Dvostruka razglednica</translation>
    </message>
    <message>
      <source>Envelope Personal</source>
      <translation>Koverta Personal</translation>
    </message>
  </context>
  <context>
    <name>QPageSetupWidget</name>
    <message>
      <source>CC</source>
      <translation>CC</translation>
    </message>
    <message>
      <source>DD</source>
      <translation>DD</translation>
    </message>
    <message>
      <source>in</source>
      <translation>in</translation>
    </message>
    <message>
      <source>mm</source>
      <translation>mm</translation>
    </message>
    <message>
      <source>pt</source>
      <translation>pt</translation>
    </message>
    <message>
      <source>P̸</source>
      <translation>P̸</translation>
    </message>
    <message>
      <source>Form</source>
      <translation>Obrazac</translation>
    </message>
    <message>
      <source>bottom margin</source>
      <translation>donja margina</translation>
    </message>
    <message>
      <source>Paper</source>
      <translation>Papir</translation>
    </message>
    <message>
      <source>Paper source:</source>
      <translation>Izvor papira:</translation>
    </message>
    <message>
      <source>right margin</source>
      <translation>desna margina</translation>
    </message>
    <message>
      <source>Pica (P̸)</source>
      <translation>Pika (P̸)</translation>
    </message>
    <message>
      <source>Margins</source>
      <translation>Margine</translation>
    </message>
    <message>
      <source>Custom</source>
      <translation>Prilagođeno</translation>
    </message>
    <message>
      <source>Landscape</source>
      <translation>Položeno</translation>
    </message>
    <message>
      <source>Page Layout</source>
      <translation>Raspored strane</translation>
    </message>
    <message>
      <source>Width:</source>
      <translation>Širina:</translation>
    </message>
    <message>
      <source>Orientation</source>
      <translation>Orijentacija</translation>
    </message>
    <message>
      <source>Didot (DD)</source>
      <translation>Dido (DD)</translation>
    </message>
    <message>
      <source>Portrait</source>
      <translation>Uspravno</translation>
    </message>
    <message>
      <source>Page order:</source>
      <translation>Redosled strana:</translation>
    </message>
    <message>
      <source>top margin</source>
      <translation>gornja margina</translation>
    </message>
    <message>
      <source>left margin</source>
      <translation>leva margina</translation>
    </message>
    <message>
      <source>Page size:</source>
      <translation>Veličina strane:</translation>
    </message>
    <message>
      <source>Cicero (CC)</source>
      <translation>Cicero (CC)</translation>
    </message>
    <message>
      <source>Reverse portrait</source>
      <translation>Obrnuto uspravno</translation>
    </message>
    <message>
      <source>Millimeters (mm)</source>
      <translation>Milimetri (mm)</translation>
    </message>
    <message>
      <source>Points (pt)</source>
      <translation>Tipografske tačke (pt)</translation>
    </message>
    <message>
      <source>Pages per sheet:</source>
      <translation>Strana po listu:</translation>
    </message>
    <message>
      <source>Inches (in)</source>
      <translation>Inči (in)</translation>
    </message>
    <message>
      <source>Reverse landscape</source>
      <translation>Obrnuto položeno</translation>
    </message>
    <message>
      <source>Height:</source>
      <translation>Visina:</translation>
    </message>
  </context>
  <context>
    <name>QPlatformTheme</name>
    <message>
      <source>Help</source>
      <translation>Pomoć</translation>
    </message>
    <message>
      <source>Open</source>
      <translation>Otvori</translation>
    </message>
    <message>
      <source>Save</source>
      <translation>Sačuvaj</translation>
    </message>
    <message>
      <source>Abort</source>
      <translation>Prekini</translation>
    </message>
    <message>
      <source>Apply</source>
      <translation>Primeni</translation>
    </message>
    <message>
      <source>Close</source>
      <translation>Zatvori</translation>
    </message>
    <message>
      <source>Reset</source>
      <translation>Poništi</translation>
    </message>
    <message>
      <source>Retry</source>
      <translation>Pokušaj ponovo</translation>
    </message>
    <message>
      <source>Restore Defaults</source>
      <translation>Vrati podrazumevano</translation>
    </message>
    <message>
      <source>Cancel</source>
      <translation>Odustani</translation>
    </message>
    <message>
      <source>Ignore</source>
      <translation>Zanemari</translation>
    </message>
    <message>
      <source>Save All</source>
      <translation>Sačuvaj sve</translation>
    </message>
    <message>
      <source>Discard</source>
      <translation>Odbaci</translation>
    </message>
  </context>
  <context>
    <name>QPrintDialog</name>
    <message>
      <source>Even Pages</source>
      <translation>Parne strane</translation>
    </message>
    <message>
      <source>Print</source>
      <translation>Štampaj</translation>
    </message>
    <message>
      <source>&amp;Options &lt;&lt;</source>
      <translation>&amp;Opcije &lt;&lt;</translation>
    </message>
    <message>
      <source>&amp;Options &gt;&gt;</source>
      <translation>&amp;Opcije &gt;&gt;</translation>
    </message>
    <message>
      <source>Left to Right, Top to Bottom</source>
      <translation>Sleva nadesno, odozgo nadole</translation>
    </message>
    <message>
      <source>Right to Left, Bottom to Top</source>
      <translation>Zdesna nalevo, odozdo nagore</translation>
    </message>
    <message>
      <source>Write PDF file</source>
      <translation>Upiši PDF datoteku</translation>
    </message>
    <message>
      <source>&amp;Print</source>
      <translation>&amp;Štampaj</translation>
    </message>
    <message>
      <source>1 (1x1)</source>
      <translation>1 (1 × 1)</translation>
    </message>
    <message>
      <source>Options 'Pages Per Sheet' and 'Page Set' cannot be used together.
Please turn one of those options off.</source>
      <translation>Opcije 'Strana po listu' i 'Skup strana' ne mogu da se koriste zajedno.
Isključite jednu od njih.</translation>
    </message>
    <message>
      <source>%1 already exists.
Do you want to overwrite it?</source>
      <translation>%1 već postoji.
Da li želite da je zamenite?</translation>
    </message>
    <message>
      <source>2 (2x1)</source>
      <translation>2 (2 × 1)</translation>
    </message>
    <message>
      <source>Left to Right, Bottom to Top</source>
      <translation>Sleva nadesno, odozdo nagore</translation>
    </message>
    <message>
      <source>4 (2x2)</source>
      <translation>4 (2 × 2)</translation>
    </message>
    <message>
      <source>Odd Pages</source>
      <translation>Neparne strane</translation>
    </message>
    <message>
      <source>Local file</source>
      <translation>Lokalna datoteka</translation>
    </message>
    <message>
      <source>6 (2x3)</source>
      <translation>6 (2 × 3)</translation>
    </message>
    <message>
      <source>16 (4x4)</source>
      <translation>16 (4 × 4)</translation>
    </message>
    <message>
      <source>There are conflicts in duplex settings. Do you want to fix them?</source>
      <translation>Podešavanja dvostrane štampe se ne slažu. Da li želite da ih ispravite?</translation>
    </message>
    <message>
      <source>Print to File (PDF)</source>
      <translation>Štampaj u datoteku (PDF)</translation>
    </message>
    <message>
      <source>Print To File ...</source>
      <translation>Štampaj u datoteku...</translation>
    </message>
    <message>
      <source>Invalid Pages Definition</source>
      <translation>Neispravno zadate strane</translation>
    </message>
    <message>
      <source>%1 does not follow the correct syntax. Please use ',' to separate ranges and pages, '-' to define ranges and make sure ranges do not intersect with each other.</source>
      <translation>%1 nije ispravno napisano. Strane i opsege razdvojite zarezom (,), opseg zadajte crticom (-) i pazite da se opsezi ne preklapaju.</translation>
    </message>
    <message>
      <source>9 (3x3)</source>
      <translation>9 (3 × 3)</translation>
    </message>
    <message>
      <source>Right to Left, Top to Bottom</source>
      <translation>Zdesna nalevo, odozgo nadole</translation>
    </message>
    <message>
      <source>Bottom to Top, Left to Right</source>
      <translation>Odozdo nagore, sleva nadesno</translation>
    </message>
    <message>
      <source>The 'From' value cannot be greater than the 'To' value.</source>
      <translation>Vrednost 'Od' ne može da bude veća od vrednosti 'Do'.</translation>
    </message>
    <message>
      <source>All Pages</source>
      <translation>Sve strane</translation>
    </message>
    <message>
      <source>Duplex Settings Conflicts</source>
      <translation>Neslaganje podešavanja dvostrane štampe</translation>
    </message>
    <message>
      <source>%1 is a directory.
Please choose a different file name.</source>
      <translation>%1 je fascikla.
Izaberite drugo ime datoteke.</translation>
    </message>
    <message>
      <source>File %1 is not writable.
Please choose a different file name.</source>
      <translation>U datoteku %1 ne može da se upisuje.
Izaberite drugo ime datoteke.</translation>
    </message>
    <message>
      <source>Bottom to Top, Right to Left</source>
      <translation>Odozdo nagore, zdesna nalevo</translation>
    </message>
    <message>
      <source>Top to Bottom, Left to Right</source>
      <translation>Odozgo nadole, sleva nadesno</translation>
    </message>
    <message>
      <source>Top to Bottom, Right to Left</source>
      <translation>Odozgo nadole, zdesna nalevo</translation>
    </message>
  </context>
  <context>
    <name>QPrintSettingsOutput</name>
    <message>
      <source>to</source>
      <translation>do</translation>
    </message>
    <message>
      <source>Form</source>
      <translation>Obrazac</translation>
    </message>
    <message>
      <source>None</source>
      <translation>Bez</translation>
    </message>
    <message>
      <source>Color</source>
      <translation>U boji</translation>
    </message>
    <message>
      <source>Print all</source>
      <translation>Štampaj sve</translation>
    </message>
    <message>
      <source>Pages</source>
      <translation>Strane</translation>
    </message>
    <message>
      <source>Current Page</source>
      <translation>Trenutna strana</translation>
    </message>
    <message>
      <source>Selection</source>
      <translation>Izbor</translation>
    </message>
    <message>
      <source>Long side</source>
      <translation>Duža ivica</translation>
    </message>
    <message>
      <source>Copies</source>
      <translation>Primerci</translation>
    </message>
    <message>
      <source>Print range</source>
      <translation>Opseg štampe</translation>
    </message>
    <message>
      <source>Color Mode</source>
      <translation>Boje</translation>
    </message>
    <message>
      <source>Options</source>
      <translation>Opcije</translation>
    </message>
    <message>
      <source>Output Settings</source>
      <translation>Podešavanja izlaza</translation>
    </message>
    <message>
      <source>Reverse</source>
      <translation>Obrnutim redom</translation>
    </message>
    <message>
      <source>Grayscale</source>
      <translation>Nijanse sive</translation>
    </message>
    <message>
      <source>Short side</source>
      <translation>Kraća ivica</translation>
    </message>
    <message>
      <source>Collate</source>
      <translation>Složi po primercima</translation>
    </message>
    <message>
      <source>Copies:</source>
      <translation>Broj primeraka:</translation>
    </message>
    <message>
      <source>Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.</source>
      <translation>Navedite strane ili opsege razdvojene zarezima. Opseg se zadaje sa dva broja razdvojena crticom. Na primer: 3,5-7,9 štampa strane 3, 5, 6, 7 i 9.</translation>
    </message>
    <message>
      <source>Pages from</source>
      <translation>Strane od</translation>
    </message>
    <message>
      <source>Page Set:</source>
      <translation>Skup strana:</translation>
    </message>
    <message>
      <source>Duplex Printing</source>
      <translation>Dvostrana štampa</translation>
    </message>
  </context>
  <context>
    <name>QPrintPreviewDialog</name>
    <message>
      <source>%1%</source>
      <translation>%1%</translation>
    </message>
    <message>
      <source>Print Preview</source>
      <translation>Pregled pre štampe</translation>
    </message>
    <message>
      <source>Print</source>
      <translation>Štampaj</translation>
    </message>
    <message>
      <source>Fit page</source>
      <translation>Cela strana</translation>
    </message>
    <message>
      <source>Zoom in</source>
      <translation>Uvećaj</translation>
    </message>
    <message>
      <source>Landscape</source>
      <translation>Položeno</translation>
    </message>
    <message>
      <source>Zoom out</source>
      <translation>Umanji</translation>
    </message>
    <message>
      <source>Fit width</source>
      <translation>Cela širina</translation>
    </message>
    <message>
      <source>Portrait</source>
      <translation>Uspravno</translation>
    </message>
    <message>
      <source>Page Setup</source>
      <translation>Podešavanje strane</translation>
    </message>
    <message>
      <source>Page setup</source>
      <translation>Podešavanje strane</translation>
    </message>
    <message>
      <source>Show overview of all pages</source>
      <translation>Prikaži sve strane</translation>
    </message>
    <message>
      <source>First page</source>
      <translation>Prva strana</translation>
    </message>
    <message>
      <source>Last page</source>
      <translation>Poslednja strana</translation>
    </message>
    <message>
      <source>Show single page</source>
      <translation>Prikaži jednu stranu</translation>
    </message>
    <message>
      <source>Export to PDF</source>
      <translation>Izvezi u PDF</translation>
    </message>
    <message>
      <source>Previous page</source>
      <translation>Prethodna strana</translation>
    </message>
    <message>
      <source>Next page</source>
      <translation>Sledeća strana</translation>
    </message>
    <message>
      <source>Show facing pages</source>
      <translation>Prikaži susedne strane</translation>
    </message>
  </context>
  <context>
    <name>QGnomeTheme</name>
    <message>
      <source>&amp;Save</source>
      <translation>&amp;Sačuvaj</translation>
    </message>
    <message>
      <source>&amp;Close</source>
      <translation>&amp;Zatvori</translation>
    </message>
    <message>
      <source>Close without Saving</source>
      <translation>Zatvori bez čuvanja</translation>
    </message>
    <message>
      <source>&amp;Cancel</source>
      <translation>&amp;Odustani</translation>
    </message>
  </context>
  <context>
    <name>QPrintWidget</name>
    <message>
      <source>...</source>
      <translation>...</translation>
    </message>
    <message>
      <source>Form</source>
      <translation>Obrazac</translation>
    </message>
    <message>
      <source>Type:</source>
      <translation>Tip:</translation>
    </message>
    <message>
      <source>&amp;Name:</source>
      <translation>&amp;Ime:</translation>
    </message>
    <message>
      <source>Output &amp;file:</source>
      <translation>Izlazna &amp;datoteka:</translation>
    </message>
    <message>
      <source>P&amp;roperties</source>
      <translation>&amp;Svojstva</translation>
    </message>
    <message>
      <source>Preview</source>
      <translation>Pregled</translation>
    </message>
    <message>
      <source>Printer</source>
      <translation>Štampač</translation>
    </message>
    <message>
      <source>Location:</source>
      <translation>Lokacija:</translation>
    </message>
  </context>
  <context>
    <name>QFileDialog</name>
    <message>
      <source>Back</source>
      <translation>Nazad</translation>
    </message>
    <message>
      <source>File</source>
      <translation>Datoteka</translation>
    </message>
    <message>
      <source>Open</source>
      <translation>Otvori</translation>
    </message>
    <message>
      <source>&amp;Open</source>
      <translation>&amp;Otvori</translation>
    </message>
    <message>
      <source>&amp;Save</source>
      <translation>&amp;Sačuvaj</translation>
    </message>
    <message>
      <source>Alias</source>
      <translation>Alijas</translation>
    </message>
    <message>
      <source>Drive</source>
      <translation>Disk</translation>
    </message>
    <message>
      <source>Files</source>
      <translation>Datoteke</translation>
    </message>
    <message>
      <source>Show </source>
      <translation>Prikaži </translation>
    </message>
    <message>
      <source>'%1' is write protected.
Do you want to delete it anyway?</source>
      <translation>'%1' je zaštićen od upisa.
Da li ipak želite da ga obrišete?</translation>
    </message>
    <message>
      <source>Are you sure you want to delete '%1'?</source>
      <translation>Da li ste sigurni da želite da obrišete '%1'?</translation>
    </message>
    <message>
      <source>List of places and bookmarks</source>
      <translation>Spisak mesta i obeleživača</translation>
    </message>
    <message>
      <source>File &amp;name:</source>
      <translation>&amp;Ime datoteke:</translation>
    </message>
    <message>
      <source>Alt+Left</source>
      <translation>Alt+Left</translation>
    </message>
    <message>
      <source>Alt+Up</source>
      <translation>Alt+Up</translation>
    </message>
    <message>
      <source>File Folder</source>
      <translation>Fascikla</translation>
    </message>
    <message>
      <source>Delete</source>
      <translation>Obriši</translation>
    </message>
    <message>
      <source>New Folder</source>
      <translation>Nova fascikla</translation>
    </message>
    <message>
      <source>Folder</source>
      <translation>Fascikla</translation>
    </message>
    <message>
      <source>Parent Directory</source>
      <translation>Nadređena fascikla</translation>
    </message>
    <message>
      <source>&amp;New Folder</source>
      <translation>&amp;Nova fascikla</translation>
    </message>
    <message>
      <source>Remove</source>
      <translation>Ukloni</translation>
    </message>
    <message>
      <source>My Computer</source>
      <translation>Moj računar</translation>
    </message>
    <message>
      <source>Look in:</source>
      <translation>Pogledaj u:</translation>
    </message>
    <message>
      <source>Alt+Right</source>
      <translation>Alt+Right</translation>
    </message>
    <message>
      <source>Create a New Folder</source>
      <translation>Napravi novu fasciklu</translation>
    </message>
    <message>
      <source>%1 File</source>
      <translation>%1 datoteka</translation>
    </message>
    <message>
      <source>Files of type:</source>
      <translation>Datoteke tipa:</translation>
    </message>
    <message>
      <source>Find Directory</source>
      <translation>Pronađi fasciklu</translation>
    </message>
    <message>
      <source>Show &amp;hidden files</source>
      <translation>Prikaži &amp;skrivene datoteke</translation>
    </message>
    <message>
      <source>Save As</source>
      <translation>Sačuvaj kao</translation>
    </message>
    <message>
      <source>%1
Directory not found.
Please verify the correct directory name was given.</source>
      <translation>%1
Fascikla nije pronađena.
Proverite da li je ime fascikle ispravno.</translation>
    </message>
    <message>
      <source>Sidebar</source>
      <translation>Bočna traka</translation>
    </message>
    <message>
      <source>List View</source>
      <translation>Prikaz liste</translation>
    </message>
    <message>
      <source>&amp;Choose</source>
      <translation>&amp;Izaberi</translation>
    </message>
    <message>
      <source>&amp;Delete</source>
      <translation>&amp;Obriši</translation>
    </message>
    <message>
      <source>All files (*)</source>
      <translation>Sve datoteke (*)</translation>
    </message>
    <message>
      <source>All Files (*)</source>
      <translation>Sve datoteke (*)</translation>
    </message>
    <message>
      <source>Directories</source>
      <translation>Fascikle</translation>
    </message>
    <message>
      <source>&amp;Rename</source>
      <translation>&amp;Preimenuj</translation>
    </message>
    <message>
      <source>Could not delete directory.</source>
      <translation>Fascikla ne može da se obriše.</translation>
    </message>
    <message>
      <source>Directory:</source>
      <translation>Fascikla:</translation>
    </message>
    <message>
      <source>Unknown</source>
      <translation>Nepoznato</translation>
    </message>
    <message>
      <source>%1 already exists.
Do you want to replace it?</source>
      <translation>%1 već postoji.
Da li želite da je zamenite?</translation>
    </message>
    <message>
      <source>Forward</source>
      <translation>Napred</translation>
    </message>
    <message>
      <source>Go forward</source>
      <translation>Idi napred</translation>
    </message>
    <message>
      <source>Go to the parent directory</source>
      <translation>Idi u nadređenu fasciklu</translation>
    </message>
    <message>
      <source>Recent Places</source>
      <translation>Nedavna mesta</translation>
    </message>
    <message>
      <source>Go back</source>
      <translation>Idi nazad</translation>
    </message>
    <message>
      <source>Change to detail view mode</source>
      <translation>Prebaci na detaljan prikaz</translation>
    </message>
    <message>
      <source>Create New Folder</source>
      <translation>Napravi novu fasciklu</translation>
    </message>
    <message>
      <source>Shortcut</source>
      <translation>Prečica</translation>
    </message>
    <message>
      <source>Detail View</source>
      <translation>Detaljan prikaz</translation>
    </message>
    <message>
      <source>%1
File not found.
Please verify the correct file name was given.</source>
      <translation>%1
Datoteka nije pronađena.
Proverite da li je ime datoteke ispravno.</translation>
    </message>
    <message>
      <source>Change to list view mode</source>
      <translation>Prebaci na prikaz liste</translation>
    </message>
  </context>
  <context>
    <name>QPrintPropertiesWidget</name>
    <message>
      <source>Form</source>
      <translation>Obrazac</translation>
    </message>
    <message>
      <source>Page</source>
      <translation>Strana</translation>
    </message>
    <message>
      <source>There are conflicts in some options. Please fix them.</source>
      <translation>Neke opcije se ne slažu. Ispravite ih.</translation>
    </message>
    <message>
      <source>Advanced</source>
      <translation>Napredno</translation>
    </message>
  </context>
  <context>
    <name>QFileSystemModel</name>
    <message>
      <source>Kind</source>
      <translation>Vrsta</translation>
    </message>
    <message>
      <source>Name</source>
      <translation>Ime</translation>
    </message>
    <message>
      <source>Size</source>
      <translation>Veličina</translation>
    </message>
    <message>
      <source>Type</source>
      <translation>Tip</translation>
    </message>
    <message>
      <source>My Computer</source>
      <translation>Moj računar</translation>
    </message>
    <message>
      <source>Computer</source>
      <translation>Računar</translation>
    </message>
    <message>
      <source>Invalid filename</source>
      <translation>Neispravno ime datoteke</translation>
    </message>
    <message>
      <source>&lt;b&gt;The name "%1" cannot be used.&lt;/b&gt;&lt;p&gt;Try using another name, with fewer characters or no punctuation marks.</source>
      <translation>&lt;b&gt;Ime "%1" ne može da se koristi.&lt;/b&gt;&lt;p&gt;Pokušajte sa drugim imenom, sa manje znakova ili bez znakova interpunkcije.</translation>
    </message>
    <message>
      <source>Date Modified</source>
      <translation>Datum izmene</translation>
    </message>
  </context>
  <context>
    <name>QPrintPropertiesDialog</name>
    <message>
      <source>Advanced Option Conflicts</source>
      <translation>Neslaganje naprednih opcija</translation>
    </message>
    <message>
      <source>Job Options</source>
      <translation>Opcije zadatka</translation>
    </message>
    <message>
      <source>Page Setup Conflicts</source>
      <translation>Neslaganje podešavanja strane</translation>
    </message>
    <message>
      <source>There are conflicts in some advanced options. Do you want to fix them?</source>
      <translation>Neke napredne opcije se ne slažu. Da li želite da ih ispravite?</translation>
    </message>
    <message>
      <source>There are conflicts in page setup options. Do you want to fix them?</source>
      <translation>Opcije podešavanja strane se ne slažu. Da li želite da ih ispravite?</translation>
    </message>
    <message>
      <source>Printer Properties</source>
      <translation>Svojstva štampača</translation>
    </message>
  </context>
  <context>
    <name>QCupsPrinterSupport</name>
    <message>
      <source>Authentication needed to use %1 on %2.</source>
      <translation>Za korišćenje %1 na %2 potrebna je prijava.</translation>
    </message>
    <message>
      <source>Authentication needed to use %1.</source>
      <translation>Za korišćenje %1 potrebna je prijava.</translation>
    </message>
    <message>
      <source>Authentication Needed</source>
      <translation>Potrebna je prijava</translation>
    </message>
    <message>
      <source>Password:</source>
      <translation>Lozinka:</translation>
    </message>
    <message>
      <source>Username:</source>
      <translation>Korisničko ime:</translation>
    </message>
  </context>
  <context>
    <name>QLineEdit</name>
    <message>
      <source>&amp;Undo</source>
      <translation>&amp;Otkaži</translation>
    </message>
    <message>
      <source>&amp;Redo</source>
      <translation>&amp;Ponovi</translation>
    </message>
    <message>
      <source>Cu&amp;t</source>
      <translation>Is&amp;eci</translation>
    </message>
    <message>
      <source>&amp;Copy</source>
      <translation>&amp;Kopiraj</translation>
    </message>
    <message>
      <source>&amp;Paste</source>
      <translation>&amp;Nalepi</translation>
    </message>
    <message>
      <source>Delete</source>
      <translation>Obriši</translation>
    </message>
    <message>
      <source>Select All</source>
      <translation>Izaberi sve</translation>
    </message>
  </context>
  <context>
    <name>QWidgetTextControl</name>
    <message>
      <source>&amp;Undo</source>
      <translation>&amp;Otkaži</translation>
    </message>
    <message>
      <source>&amp;Redo</source>
      <translation>&amp;Ponovi</translation>
    </message>
    <message>
      <source>Cu&amp;t</source>
      <translation>Is&amp;eci</translation>
    </message>
    <message>
      <source>&amp;Copy</source>
      <translation>&amp;Kopiraj</translation>
    </message>
    <message>
      <source>Copy &amp;Link Location</source>
      <translation>Kopiraj &amp;adresu veze</translation>
    </message>
    <message>
      <source>&amp;Paste</source>
      <translation>&amp;Nalepi</translation>
    </message>
    <message>
      <source>Delete</source>
      <translation>Obriši</translation>
    </message>
    <message>
      <source>Select All</source>
      <translation>Izaberi sve</translation>
    </message>
  </context>
  <context>
    <name>QAbstractSpinBox</name>
    <message>
      <source>&amp;Select All</source>
      <translation>&amp;Izaberi sve</translation>
    </message>
    <message>
      <source>&amp;Step up</source>
      <translation>Korak &amp;gore</translation>
    </message>
    <message>
      <source>Step &amp;down</source>
      <translation>Korak &amp;dole</translation>
    </message>
  </context>
</TS>
