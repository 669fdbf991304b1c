#pragma once
// The window's dialogs behind one seam: the Qt boxes for the user, a recording double for tests.
#include <QString>
#include <QStringList>

class QWidget;

namespace qvt {

class TDialoge {
public:
    virtual ~TDialoge() = default;
    // Modal, captioned with the application's title, no icon, one "OK" for Enter and Esc.
    virtual void Hinweis(QWidget* fenster, const QString& text) = 0;
    // "Ja" and "Nein", no icon; only "Ja" counts as consent.
    virtual bool Frage(QWidget* fenster, const QString& text, const QString& titel) = 0;
    // The same with "Nein" for Enter: its Yes does much at once.
    virtual bool Warnfrage(QWidget* fenster, const QString& text, const QString& titel) {
        return Frage(fenster, text, titel);
    }
    // The error box: stop icon, the application's title, one "OK".
    virtual void Fehler(QWidget* fenster, const QString& text) = 0;
    // The file-open dialog without a filter; empty when the user cancels.
    virtual QString DateiWaehlen(QWidget* fenster) = 0;
    // The log as a read-only list, its lines as the book keeps them (the oldest first).
    virtual void Protokoll(QWidget* fenster, const QStringList& zeilen) = 0;
    // "Über Quorvantel": the program, its version and licence.
    virtual void Ueber(QWidget* fenster, const QString& text) = 0;
    // The end of a long task (a script run): its report, of any length, to read, select and
    // copy. Shown as a notice where there is nothing better.
    virtual void Zusammenfassung(QWidget* fenster, const QString& titel, const QString& text) {
        (void)titel;
        Hinweis(fenster, text);
    }
};

// An error about the book's folder as a box shows it: started from the menu, the window has no
// command line that says which folder it is.
QString OrdnerFehlerText(const QString& fehler, const QString& ordner);

// The program file's name without its extension, first character unchanged, the rest lower case.
QString AnwendungsTitel(const QString& programmDatei);

class TQtDialoge : public TDialoge {
public:
    explicit TQtDialoge(QString titel) : titel_(std::move(titel)) {}

    void Hinweis(QWidget* fenster, const QString& text) override;
    bool Frage(QWidget* fenster, const QString& text, const QString& titel) override;
    bool Warnfrage(QWidget* fenster, const QString& text, const QString& titel) override;
    void Fehler(QWidget* fenster, const QString& text) override;
    QString DateiWaehlen(QWidget* fenster) override;
    void Protokoll(QWidget* fenster, const QStringList& zeilen) override;
    void Ueber(QWidget* fenster, const QString& text) override;
    // A read-only text field, "Kopieren", which puts the whole text on the clipboard, and "OK".
    void Zusammenfassung(QWidget* fenster, const QString& titel, const QString& text) override;

private:
    QString titel_;
};

} // namespace qvt
