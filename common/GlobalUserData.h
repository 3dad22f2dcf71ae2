#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLocale;

// The one application-wide object: the main window, the names that address
// the settings store, the build's product code and version, and the
// interface language. Created once by the main window; lives until exit.
class GlobalUserData : public QObject
{
    Q_OBJECT

public:
    // Null until createInstace has run.
    static GlobalUserData *getInstance();
    // Creates the object once; later calls change nothing. The flag and the
    // list are accepted from callers but carry nothing this build uses.
    static void createInstace(QWidget *mainWindow, const QString &organization,
                              const QString &application, const QString &productCode,
                              const QString &version, bool flag = false,
                              const QStringList &extra = QStringList());

    // The interface language: the "Lang" setting, else the system locale's.
    void autoCheckSystemLanguage();
    void setLanguage(const QString &code);
    // "ZH", "FR", "DE", "RU", "ES" for those languages, "EN" for any other.
    static QString languageCodeFor(const QLocale &locale);

    QWidget *mainWindow() const { return m_mainWindow; }
    QString organizationName() const { return m_organization; }
    QString applicationName() const { return m_application; }
    QString productCode() const { return m_productCode; }
    QString version() const { return m_version; }
    QString language() const { return m_language; }
    // The product web page, set by the main window from the language.
    QString homePageUrl() const { return m_homePageUrl; }
    void setHomePageUrl(const QString &url) { m_homePageUrl = url; }

private:
    GlobalUserData(const QString &organization, const QString &application,
                   const QString &productCode, const QString &version);

    QPointer<QWidget> m_mainWindow;
    QString m_organization;
    QString m_application;
    QString m_productCode;
    QString m_version;
    QString m_language;
    QString m_homePageUrl;
};

// True while the interface language is Chinese.
bool IsUILanguageZH();
