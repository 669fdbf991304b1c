#pragma once
// The main window TQvtBuchungForm: its controls, start-up, key preview, the display and the
// commands, all run on the book the window owns.
#include "app/dialoge.h"
#include "book/buch.h"
#include "book/oberflaeche.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QTabWidget;

namespace qvt {

inline constexpr const char* Titelzeile =
    "Quorvantel Buchungsprogramm – © 2026 die Quorvantel-Entwickler, MIT-Lizenz";

class TQvtBuchungForm : public QWidget, private TOberflaeche {
    Q_OBJECT
public:
    using THeute = std::function<TDateTime()>;

    TQvtBuchungForm(TDateisystem& fs, TRegion region, TDialoge& dialoge, THeute heute,
                    QWidget* parent = nullptr);
    ~TQvtBuchungForm() override;

    TBuch& Buch() { return buch_; }
    // Today by the local clock.
    static TDateTime LokalesHeute();
    // Scripts from this many lines on show a progress dialog.
    static constexpr std::size_t FortschrittAbZeilen = 1000;

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    void FormCreate();
    void ErzeugeSteuerelemente();
    void FormKeyDown(QKeyEvent* taste);

    void BtnNeuClick();
    void BtnEinzahlenClick();
    void BtnMonatsendeClick();
    void EdAusBetragChange();
    void BtnAuszahlenClick();
    void BtnAutoClick();
    void BtnCloseClick();

    // Runs one command; an error that escapes it ends it and is shown in the error box.
    void Befehl(const std::function<void()>& befehl);
    // The command buttons enabled as the pact's existence on disk says.
    void KnoepfeAktualisieren();
    // After a failed start without a cash file, the book cannot book; say why instead.
    bool StartFehlerGemeldet();

    // TOberflaeche
    void Anzeige(const TAnzeigeDaten& daten) override;
    void Hinweis(const std::string& text) override;
    bool Frage(const std::string& text, const std::string& titel) override;
    TDateTime Heute() override;
    void Fortschritt(std::size_t erledigt, std::size_t gesamt) override;

    TDialoge& dialoge_;
    THeute heute_;
    TBuch buch_;
    std::optional<std::string> startFehler_;
    bool skriptLaeuft_ = false;
    std::unique_ptr<QProgressDialog> fortschritt_;
    QElapsedTimer takt_;

public:
    // The controls, named as their objectName.
    QFrame* Panel = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr;
    QFrame *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr;
    QComboBox* CBEinTeilhaber = nullptr;
    QLineEdit* EdEinBetrag = nullptr;
    QPushButton* BtnEinzahlen = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel *LabSozialanteil = nullptr, *LabEigenanteil = nullptr;
    QComboBox* CBAusTeilhaber = nullptr;
    QLineEdit* EdAusBetrag = nullptr;
    QPushButton* BtnAuszahlen = nullptr;
    QLabel *LabSozialanteilAbs = nullptr, *LabEigenanteilAbs = nullptr;
    QLineEdit* EdBuchMonat = nullptr;
    QLabel *LabEinBuchungen = nullptr, *LabAusBuchungen = nullptr, *LabKassenbestand = nullptr;
    QPushButton *BtnNeu = nullptr, *Button3 = nullptr, *BtnAuto = nullptr;
};

} // namespace qvt
