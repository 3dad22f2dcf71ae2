#pragma once

#include <QString>
#include <QtGlobal>

struct cJSON;

// One top-level value of a JSON object text. The edit records, drag payloads
// and saved track lists are read through these three, so a missing key or a
// text that is not JSON always reads the same way: an empty text or 0.
QString GetJsonItemType(const QString &json);
QString GetJsonStringValue(const QString &json, const QString &key);
qint64 GetJsonNumberValue(const QString &json, const QString &key);

// Builds a JSON object with its keys in the order they are added and prints
// it the way the project's files and the undo records are printed (cJSON's
// formatted printer).
class JsonRecord
{
public:
    JsonRecord();
    // Starts from an existing object text, keeping its members and their order;
    // `valid()` is false when the text is not a JSON object.
    explicit JsonRecord(const QString &json);
    ~JsonRecord();
    JsonRecord(const JsonRecord &) = delete;
    JsonRecord &operator=(const JsonRecord &) = delete;

    bool valid() const { return m_object != nullptr; }
    bool hasString(const char *key) const;
    bool hasNumber(const char *key) const;
    JsonRecord &add(const char *key, const QString &value);
    JsonRecord &add(const char *key, const char *value);
    JsonRecord &add(const char *key, qint64 value);
    JsonRecord &add(const char *key, int value) { return add(key, qint64(value)); }
    QString print() const;

private:
    cJSON *m_object = nullptr;
};
