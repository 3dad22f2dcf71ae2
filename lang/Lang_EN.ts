<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MediaObject</name>
    <message numerus="yes">
        <source>Subtitle translate success. %n subtitle(s) translated</source>
        <translation>
            <numerusform>Subtitle translate success. %n subtitle translated</numerusform>
            <numerusform>Subtitle translate success. %n subtitles translated</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>, %n result(s) skipped.</source>
        <translation>
            <numerusform>, %n result skipped.</numerusform>
            <numerusform>, %n results skipped.</numerusform>
        </translation>
    </message>
</context>
</TS>
