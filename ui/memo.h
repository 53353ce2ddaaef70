#pragma once
// The multi-line text field that keeps the bytes it was given, and the one
// decoding of stored bytes into text that every control uses.

#include <string>

#include <QPlainTextEdit>
#include <QString>

// Stored bytes as text: UTF-8, an invalid byte shown as U+FFFD, and a leading
// byte-order mark kept as U+FEFF (QString::fromStdString would drop it, yet
// it belongs to the bytes like any other).
QString TexteOctets(const std::string &octets);

// A multi-line text field whose text is also kept as the bytes it was given:
// text that is set and not edited comes back byte for byte; edited text comes
// back as UTF-8 with CR LF line breaks.
class TMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent);

    std::string Octets() const;
    void SetOctets(const std::string &octets);

private:
    std::string origine;
    mutable std::string cache;
    mutable bool cacheValide = false;
    bool intact = false;
    QString affiche;  // the document's text as SetOctets left it
    bool dansSetOctets = false;
};
