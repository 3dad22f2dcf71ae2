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
        <source>%n subtitle(s) of %1 could not be read and were left out; the others were imported. %2</source>
        <translation>
            <numerusform>%n subtitle of %1 could not be read and was left out; the others were imported. %2</numerusform>
            <numerusform>%n subtitles of %1 could not be read and were left out; the others were imported. %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>, %n could not be translated.</source>
        <translation>
            <numerusform>, %n could not be translated.</numerusform>
            <numerusform>, %n could not be translated.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ProjectConfig</name>
    <message numerus="yes">
        <source>a track (list %1) with %n item(s)</source>
        <translation>
            <numerusform>a track (list %1) with %n item</numerusform>
            <numerusform>a track (list %1) with %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n record(s) of this project could not be placed on the timeline. They stay unchanged in the project file:</source>
        <translation>
            <numerusform>%n record of this project could not be placed on the timeline. It stays unchanged in the project file:</numerusform>
            <numerusform>%n records of this project could not be placed on the timeline. They stay unchanged in the project file:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>and %n more</numerusform>
            <numerusform>and %n more</numerusform>
        </translation>
    </message>
</context>
</TS>
