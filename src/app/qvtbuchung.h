#pragma once
// The main window TQvtBuchungForm: its controls, start-up, key preview, the display, the menu
// bar above the client area, and the commands, all run on the book the window owns.
#include "app/dialoge.h"
#include "book/buch.h"
#include "book/oberflaeche.h"

#include <QElapsedTimer>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QComboBox;
class QDialog;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressDialog;
class QPushButton;
class QTabWidget;

namespace qvt {

class THilfeFenster;
class TVerlaufFenster;

inline constexpr const char* Titelzeile =
    "Quorvantel Buchungsprogramm – © 2026 die Quorvantel-Entwickler, MIT-Lizenz";

class TQvtBuchungForm : public QMainWindow, private TOberflaeche {
    Q_OBJECT
public:
    using THeute = std::function<TDateTime()>;

    TQvtBuchungForm(TDateisystem& fs, TRegion region, TDialoge& dialoge, THeute heute,
                    QWidget* parent = nullptr);
    ~TQvtBuchungForm() override;

    TBuch& Buch() { return buch_; }
    // Opens the Verlauf window on this book (shown again and read afresh when open already).
    void VerlaufZeigen();
    // The report of the last closed month as PDF (drucken false) or on a printer.
    void LetzterMonatsbericht(bool drucken);
    // Shows the findings of the book check in a modal dialog that can check again.
    void BuchPruefen();
    TVerlaufFenster* Verlauf() const { return verlauf_.get(); }
    QDialog* Pruefung() const { return pruefung_.get(); }
    // Buch → Sichern …, Sicherung einspielen …, Sicherungsordner …: a folder or an archive
    // chosen in a file dialog.
    void SichernWaehlen();
    void EinspielenWaehlen();
    void SicherungsordnerWaehlen();
    // After a closing: its backup, and a notice when it failed or (platteNennen) lies beside
    // the book, said once for the book.
    void NachAbschlussSichern(bool platteNennen = true);
    // The help window (F1): first steps and the command reference, shown again when open.
    void HilfeZeigen();
    THilfeFenster* Hilfe() const { return hilfe_.get(); }
    // Today by the local clock.
    static TDateTime LokalesHeute();
    // Scripts from this many lines on show a progress dialog.
    static constexpr std::size_t FortschrittAbZeilen = 1000;

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    void FormCreate();
    void ErzeugeSteuerelemente();
    // The menu bar, built in one place from one table of its menus and entries.
    void ErzeugeMenue();
    // The entries that name a command, or are disabled when there is none.
    void MenueAktualisieren();
    void FormKeyDown(QKeyEvent* taste);

    void BtnNeuClick();
    void BtnEinzahlenClick();
    void BtnMonatsendeClick();
    void EdAusBetragChange();
    void BtnAuszahlenClick();
    void BtnAutoClick();
    void BtnCloseClick();
    void MenuRueckgaengigClick();
    void MenuWiederherstellenClick();
    void MenuProtokollClick();
    void MenuUeberClick();

    // Runs one command; an error that escapes it ends it and is shown in the error box.
    // nurLesen: it changes nothing that the menu shows (the payout preview).
    void Befehl(const std::function<void()>& befehl, bool nurLesen = false);
    // The command buttons enabled as the pact's existence on disk says.
    void KnoepfeAktualisieren();
    void KnoepfeSetzen(bool paktDa);
    // After a failed start without a cash file, the book cannot book; say why instead.
    bool StartFehlerGemeldet();
    // A book that can only be read: the window says so where it writes, and every command
    // that would write says why not instead.
    void NurLesenZeigen();
    bool NurLesenGemeldet();
    QString NurLesenText() const;
    // Which book is open: the folder in the "Buch" menu, the month field's tooltip and the
    // window's file path.
    void BuchordnerZeigen();
    // The figures of a script run, its skipped lines and notices, in a dialog to copy from.
    void SkriptZusammenfassung(const QString& skript, const TAutobuchenBilanz* bilanz);

    // TOberflaeche
    void Anzeige(const TAnzeigeDaten& daten) override;
    void Hinweis(const std::string& text) override;
    bool Frage(const std::string& text, const std::string& titel) override;
    bool Warnfrage(const std::string& text, const std::string& titel) override;
    TDateTime Heute() override;
    TDateTime Jetzt() override;
    void Fortschritt(std::size_t erledigt, std::size_t gesamt) override;
    void Uebersprungen(std::size_t zeile, const std::string& grund) override;
    void SkriptHinweis(std::size_t zeile, const std::string& text) override;

    TDialoge& dialoge_;
    THeute heute_;
    TBuch buch_;
    std::optional<std::string> startFehler_;
    std::optional<std::string> nurLesen_; // why the book cannot be written
    bool skriptLaeuft_ = false;
    QStringList skriptMeldungen_;    // of the running script: its skipped lines and notices
    std::size_t skriptHinweise_ = 0; // of them notices
    std::unique_ptr<QProgressDialog> fortschritt_;
    std::unique_ptr<TVerlaufFenster> verlauf_;
    std::unique_ptr<QDialog> pruefung_;
    std::unique_ptr<THilfeFenster> hilfe_;
    QElapsedTimer takt_;

public:
    // The controls, named as their objectName. The client area holds Panel, as the window's
    // client area holds it where the menu bar is not part of it.
    QWidget* Clientbereich = nullptr;
    QFrame* Panel = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr;
    QFrame *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr;
    QComboBox* CBEinTeilhaber = nullptr;
    QLineEdit* EdEinBetrag = nullptr;
    QPushButton* BtnEinzahlen = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* BtnBericht = nullptr; // the last closed month's report
    QLabel *LabSozialanteil = nullptr, *LabEigenanteil = nullptr;
    QComboBox* CBAusTeilhaber = nullptr;
    QLineEdit* EdAusBetrag = nullptr;
    QPushButton* BtnAuszahlen = nullptr;
    QLabel *LabSozialanteilAbs = nullptr, *LabEigenanteilAbs = nullptr;
    QLineEdit* EdBuchMonat = nullptr;
    QLabel *LabEinBuchungen = nullptr, *LabAusBuchungen = nullptr, *LabKassenbestand = nullptr;
    QPushButton *BtnNeu = nullptr, *Button3 = nullptr, *BtnAuto = nullptr;
    QMenu *MenuBuch = nullptr, *MenuHilfe = nullptr;
    QAction* MenuBuchordner = nullptr; // disabled: it only names the folder
    QAction *MenuRueckgaengig = nullptr, *MenuWiederherstellen = nullptr, *MenuProtokoll = nullptr,
            *MenuProgrammende = nullptr, *MenuHandbuch = nullptr, *MenuUeber = nullptr;
};

} // namespace qvt
