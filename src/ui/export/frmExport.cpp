/*
 * Builds and runs the modal export dialog for one deck at a time. showDialog loads the stored
 * request into the controls, offers only the formats the tape allows, and runs exec. OK turns the
 * controls back into an ExportRequest, stores it, and hands it to runExport with this dialog as
 * the ProgressPort. During the export the driver reports through setItem, setCaption and
 * setProgress, and polls cancelled, which Cancel, Escape and closing the window set. Focused
 * controls are spoken through the speech port, with notes on the encoder rates actually written.
 */
#include "ui/export/frmExport.h"

#include "edit/exportDriver.h"
#include "edit/exportFormats.h"
#include "edit/exportRequest.h"
#include "edit/flacExport.h"
#include "edit/mp3BitRates.h"
#include "edit/opusExport.h"
#include "edit/wmaExport.h"
#include "engine/deck.h"
#include "native/wmaEncoder.h"
#include "ui/dialogs/dialogButtons.h"
#include "ui/dialogs/frmFolder.h"
#include "ui/export/frmMP3.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

namespace tavisto {

namespace {


// The two smallest WMA choices are below what the encoder writes: they give
// its smallest files instead, at a rate that depends on the tape's, and the
// list says so.
QString wmaNote(int kbps, int tapeRate)
{
    // Only the values 6 and 20 get a note; every other rate is read as listed, and the function
    // returns an empty string for it.
    if (kbps == 6 || kbps == 20) {
        return QStringLiteral(" モノラル24ケービーピーエス、%1ヘルツで作成").arg(WMAEncodedRate(kbps, tapeRate));
    }
    return QString();
}

int tapeRateOf(const Deck* deck)
{
    // Without a deck, as between runs, the rate falls back to 44100 Hz, so the WMA note still has
    // a tape rate to pass on.
    return deck ? deck->tape.format.nSamplesPerSec : 44100;
}

// Caption without its mnemonic marker, as it is read.
QString plain(const QString& caption)
{
    // The caption is copied first because remove changes the string it is called on: "参照(&B)"
    // becomes "参照(B)", and a doubled && loses both characters.
    QString text = caption;
    return text.remove(QLatin1Char('&'));
}

// The combo's entry nearest to wanted (the first of equally near ones),
// items holding their value as data.
int nearestItem(const QComboBox* list, int wanted)
{
    // Strict less-than keeps the earlier item on a tie. With items 32, 48, 64 and wanted 40 the
    // result is 0 (32), and wanted 50 gives 1 (48). An empty combo also yields 0.
    int nearest = 0;
    for (int i = 1; i < list->count(); ++i) {
        if (std::abs(list->itemData(i).toInt() - wanted) < std::abs(list->itemData(nearest).toInt() - wanted)) {
            nearest = i;
        }
    }
    return nearest;
}

QRadioButton* option(const char* name, const QString& caption, QWidget* parent)
{
    // The accessible name drops any mnemonic marker, so the caption is read as it is shown.
    auto* b = new QRadioButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(plain(caption));
    return b;
}

}  // namespace

frmExport::frmExport(Settings& settings, SpeechPort& speech, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings), speech_(speech)
{
    setObjectName(QStringLiteral("frmExport"));
    setWindowTitle(QStringLiteral("Tavisto - WAV/MP3/WMAファイルの作成"));
    setModal(true);

    // The controls are made in the Tab order.
    buildTargetGroup();
    buildFormatGroup();
    buildOverwriteGroup();
    buildDestination();
    buildProgress();

    cmdOK = okButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("閉じる"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAccessibleName(cmdCancel->text());

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // It is single-shot and started just before exec, so it fires once the modal loop is running:
    // an automatic run presses OK about 10 ms after the dialog appears.
    Timer1->setInterval(10);
    Timer1->setSingleShot(true);

    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    groups->addWidget(fraTarget);
    groups->addWidget(fraFormat);
    groups->addWidget(fraOverWrite);
    layout->addLayout(groups);
    auto* destination = new QHBoxLayout;
    destination->addWidget(Label1);
    destination->addWidget(txtDestination, 1);
    destination->addWidget(cmdBrowse);
    layout->addLayout(destination);
    layout->addWidget(chkAutoDelete);
    layout->addWidget(chkAddSongNo);
    layout->addWidget(lblSongNo);
    layout->addWidget(lblCurrentFile);
    layout->addWidget(ProgressBar1);
    auto* buttons = buttonRow({cmdOK, cmdCancel});
    layout->addLayout(buttons);

    connectControls();
    // Every focusable child made so far is watched for FocusIn, so speakFocus can announce it.
    // Widgets made later, such as the MP3 settings dialog, are not filtered here.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->focusPolicy() != Qt::NoFocus) {
            w->installEventFilter(this);
        }
    }
}

void frmExport::buildTargetGroup()
{
    fraTarget = new QGroupBox(QStringLiteral("対象"), this);
    optSelectedSong = option("optSelectedSong", QStringLiteral("選択された曲だけ"), fraTarget);
    optSongsInPlayList = option("optSongsInPlayList", QStringLiteral("プレイリスト中の曲を全て"), fraTarget);
    optAllSongs = option("optAllSongs", QStringLiteral("全ての曲"), fraTarget);
    auto* target = new QVBoxLayout(fraTarget);
    for (QRadioButton* b : {optSelectedSong, optSongsInPlayList, optAllSongs}) {
        target->addWidget(b);
    }
}

void frmExport::buildFormatGroup()
{
    fraFormat = new QGroupBox(QStringLiteral("出力形式"), this);
    optWAV = option("optWAV", QStringLiteral("WAV"), fraFormat);
    optMP3 = option("optMP3", QStringLiteral("MP3"), fraFormat);
    optWMA = option("optWMA", QStringLiteral("WMA"), fraFormat);
    cmdMP3 = new QPushButton(QStringLiteral("MP3の設定..."), fraFormat);
    cmdMP3->setObjectName(QStringLiteral("cmdMP3"));
    cmdMP3->setAccessibleName(QStringLiteral("MP3の設定"));
    cboWMABitRate = new QComboBox(fraFormat);
    cboWMABitRate->setObjectName(QStringLiteral("cboWMABitRate"));
    cboWMABitRate->setAccessibleName(QStringLiteral("ビットレート"));
    std::size_t wmaRates = 0;
    // wmaBitRates fills in the count and returns the table; each item shows the rate and keeps it
    // as its data.
    const std::int32_t* wmaRate = wmaBitRates(wmaRates);
    for (std::size_t i = 0; i < wmaRates; ++i) {
        cboWMABitRate->addItem(QString::number(wmaRate[i]), wmaRate[i]);
    }
    lblWMABitRate = new QLabel(QStringLiteral("kbps"), fraFormat);
    lblWMABitRate->setObjectName(QStringLiteral("lblWMABitRate"));
    optFLAC = option("optFLAC", QStringLiteral("FLAC"), fraFormat);
    cboFLACLevel = new QComboBox(fraFormat);
    cboFLACLevel->setObjectName(QStringLiteral("cboFLACLevel"));
    cboFLACLevel->setAccessibleName(QStringLiteral("圧縮レベル"));
    for (int level = kFlacLevelMin; level <= kFlacLevelMax; ++level) {
        // A level gets a note when it is the fastest, the default of a fresh Settings, or the
        // smallest. The tests run in that order, so the minimum's note wins if the default equals
        // it.
        const QString note = level == kFlacLevelMin      ? QStringLiteral(" (速い)")
                             : level == Settings{}.flacCompressionLevel ? QStringLiteral(" (標準)")
                             : level == kFlacLevelMax    ? QStringLiteral(" (小さい)")
                                                         : QString();
        cboFLACLevel->addItem(QString::number(level) + note, level);
    }
    lblFLACLevel = new QLabel(QStringLiteral("圧縮レベル"), fraFormat);
    lblFLACLevel->setObjectName(QStringLiteral("lblFLACLevel"));
    optOpus = option("optOpus", QStringLiteral("Opus"), fraFormat);
    cboOpusBitRate = new QComboBox(fraFormat);
    cboOpusBitRate->setObjectName(QStringLiteral("cboOpusBitRate"));
    cboOpusBitRate->setAccessibleName(QStringLiteral("Opusのビットレート"));
    std::size_t opusRates = 0;
    const std::int32_t* opusRate = opusBitRates(opusRates);
    for (std::size_t i = 0; i < opusRates; ++i) {
        cboOpusBitRate->addItem(QString::number(opusRate[i]), opusRate[i]);
    }
    lblOpusBitRate = new QLabel(QStringLiteral("kbps"), fraFormat);
    lblOpusBitRate->setObjectName(QStringLiteral("lblOpusBitRate"));
    auto* format = new QGridLayout(fraFormat);
    format->addWidget(optWAV, 0, 0);
    format->addWidget(optMP3, 1, 0);
    format->addWidget(cmdMP3, 1, 1, 1, 2);
    format->addWidget(optWMA, 2, 0);
    format->addWidget(cboWMABitRate, 2, 1);
    format->addWidget(lblWMABitRate, 2, 2);
    format->addWidget(optFLAC, 3, 0);
    format->addWidget(cboFLACLevel, 3, 1);
    format->addWidget(lblFLACLevel, 3, 2);
    format->addWidget(optOpus, 4, 0);
    format->addWidget(cboOpusBitRate, 4, 1);
    format->addWidget(lblOpusBitRate, 4, 2);
}

void frmExport::buildOverwriteGroup()
{
    fraOverWrite = new QGroupBox(QStringLiteral("上書き処理"), this);
    optAsk = option("optAsk", QStringLiteral("確認を求める"), fraOverWrite);
    optForce = option("optForce", QStringLiteral("常に上書き"), fraOverWrite);
    optSkip = option("optSkip", QStringLiteral("常にスキップ"), fraOverWrite);
    auto* overwrite = new QVBoxLayout(fraOverWrite);
    for (QRadioButton* b : {optAsk, optForce, optSkip}) {
        overwrite->addWidget(b);
    }
}

void frmExport::buildDestination()
{
    Label1 = new QLabel(QStringLiteral("出力先フォルダ(&F)"), this);
    txtDestination = new QLineEdit(this);
    txtDestination->setObjectName(QStringLiteral("txtDestination"));
    txtDestination->setAccessibleName(QStringLiteral("出力先フォルダ"));
    Label1->setBuddy(txtDestination);
    cmdBrowse = new QPushButton(QStringLiteral("参照(&B)"), this);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setAccessibleName(QStringLiteral("参照"));
    chkAutoDelete = new QCheckBox(QStringLiteral("作成後にテープファイルから曲を削除(&D)"), this);
    chkAutoDelete->setObjectName(QStringLiteral("chkAutoDelete"));
    chkAutoDelete->setAccessibleName(plain(chkAutoDelete->text()));
    chkAddSongNo = new QCheckBox(QStringLiteral("ファイル名の先頭に曲番を付加する"), this);
    chkAddSongNo->setObjectName(QStringLiteral("chkAddSongNo"));
    chkAddSongNo->setAccessibleName(chkAddSongNo->text());
}

void frmExport::buildProgress()
{
    lblSongNo = new QLabel(this);
    lblSongNo->setObjectName(QStringLiteral("lblSongNo"));
    lblSongNoYomiage = new QLabel(this);
    lblSongNoYomiage->setObjectName(QStringLiteral("lblSongNoYomiage"));
    lblSongNoYomiage->hide();
    lblCurrentFile = new QLabel(this);
    lblCurrentFile->setObjectName(QStringLiteral("lblCurrentFile"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setAccessibleName(QStringLiteral("進行状況"));
}

void frmExport::connectControls()
{
    connect(cmdOK, &QPushButton::clicked, this, &frmExport::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmExport::cmdCancel_Click);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmExport::cmdBrowse_Click);
    connect(cmdMP3, &QPushButton::clicked, this, &frmExport::cmdMP3_Click);
    for (QRadioButton* b : {optWAV, optMP3, optWMA, optFLAC, optOpus}) {
        connect(b, &QRadioButton::toggled, this, &frmExport::formatChanged);
    }
    // The FLAC, Opus and WMA lists speak a new value only while focused, so the values set by
    // showDialog are not spoken.
    connect(cboFLACLevel, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (cboFLACLevel->hasFocus()) {
            speech_.speakText(text.toStdString());
        }
    });
    connect(cboOpusBitRate, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // The Opus description is updated even without focus, so it always matches the current
        // rate.
        cboOpusBitRate->setAccessibleDescription(opusNote(text.toInt()).trimmed());
        if (cboOpusBitRate->hasFocus()) {
            speech_.speakText((text + QStringLiteral("ケービーピーエス") + opusNote(text.toInt())).toStdString());
        }
    });
    connect(cboWMABitRate, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (cboWMABitRate->hasFocus()) {
            speech_.speakText((text + QStringLiteral("ケービーピーエス") + wmaNote(text.toInt(), tapeRateOf(deck_))).toStdString());
        }
    });
    connect(Timer1, &QTimer::timeout, this, [this] {
        // The timer clicks OK only in an automatic run, and the click goes through cmdOK_Click
        // like the user's.
        if (automatic_) {
            cmdOK->click();
        }
    });
}

bool frmExport::showDialog(Deck& deck, MessagePort& messages, bool automatic)
{
    if (isVisible()) {
        return false;  // it already serves a window; a second modal run would nest in the first
    }
    // deck_ and messages_ are set only for the time of exec and cleared after it; the slots that
    // use deck_ check it for null first.
    deck_ = &deck;
    messages_ = &messages;
    automatic_ = automatic;
    // The result and cancel flags are reset so that nothing from the previous run carries over.
    succeeded_ = false;
    cancel_ = false;

    const ExportRequest stored = storedExportRequest(settings_);
    txtDestination->setText(QString::fromStdString(stored.folder));
    // These arrays are indexed by the stored format code and by the overwrite and songs enum
    // values, so their order follows those codes.
    QRadioButton* formats[] = {optWAV, optMP3, optWMA, optFLAC, optOpus};
    QRadioButton* overwrite[] = {optAsk, optForce, optSkip};
    QRadioButton* songs[] = {optSelectedSong, optSongsInPlayList, optAllSongs};
    // A format is offered only where it will be written: WAV always, MP3 for
    // PCM tapes, WMA for 16-bit PCM tapes (its encoder takes nothing else),
    // FLAC and Opus for every tape (an ADPCM tape as the PCM it decodes to).
    const WaveFormat& tapeFormat = deck.tape.format;
    const bool pcm = tapeFormat.wFormatTag == WAVE_FORMAT_PCM;
    // WAV is left out of the loop: it is never disabled here and serves as the fallback below.
    for (int code : {EXPORT_MP3, EXPORT_WMA, EXPORT_FLAC, EXPORT_OPUS}) {
        const ExportFormatInfo& info = exportFormatInfo(code);
        QRadioButton* b = formats[code];
        const bool pcmOnly = code == EXPORT_MP3 || code == EXPORT_WMA;
        const bool eightBit = code == EXPORT_WMA && pcm && tapeFormat.wBitsPerSample != 16;
        // Example: an 8-bit PCM tape enables MP3 but not WMA (eightBit), while an ADPCM tape
        // disables both MP3 and WMA (not pcm, pcmOnly). A format whose info.write is false is
        // disabled whatever the tape.
        b->setEnabled((pcm || !pcmOnly) && !eightBit && info.write);
        // The reason names the first cause in this order and is empty for an enabled format, which
        // clears any tooltip left from an earlier tape.
        const QString reason = !info.write        ? QString::fromUtf8(info.unavailable)
                               : !pcm && pcmOnly ? QStringLiteral("PCMのテープだけが変換できます")
                               : eightBit        ? QStringLiteral("16ビットのテープだけが変換できます")
                                                 : QString();
        b->setAccessibleDescription(reason);
        b->setToolTip(reason);
    }
    (formats[stored.format]->isEnabled() ? formats[stored.format] : optWAV)->setChecked(true);
    overwrite[static_cast<int>(stored.overwrite)]->setChecked(true);
    songs[static_cast<int>(stored.songs)]->setChecked(true);
    chkAutoDelete->setChecked(stored.deleteExported);
    chkAddSongNo->setChecked(stored.addSongNo);
    // setItem(0, 0) clears the song counter labels.
    setItem(0, 0);
    lblCurrentFile->clear();
    ProgressBar1->setValue(0);

    const EncoderOptions& encoder = stored.encoder;
    // A stored value that is not in a list selects the nearest entry, so an out-of-range stored
    // rate still shows a valid choice.
    cboWMABitRate->setCurrentIndex(nearestItem(cboWMABitRate, encoder.wmaBitRate));
    cboFLACLevel->setCurrentIndex(nearestItem(cboFLACLevel, encoder.flacCompressionLevel));
    cboOpusBitRate->setCurrentIndex(nearestItem(cboOpusBitRate, encoder.opusBitRate));
    cboOpusBitRate->setAccessibleDescription(opusNote(cboOpusBitRate->currentData().toInt()).trimmed());
    // formatChanged runs here as well, because setChecked does not emit toggled for a button that
    // is already checked, and the MP3 button also depends on the enabled states just set.
    formatChanged();

    if (automatic) {
        Timer1->start();
    }
    // exec blocks until OK or Cancel calls done; only then does showDialog return.
    exec();
    deck_ = nullptr;
    messages_ = nullptr;
    return succeeded_;
}

void frmExport::formatChanged()
{
    // The MP3 settings button needs MP3 to be both checked and offered for this tape; the other
    // format controls follow the checked state alone.
    cmdMP3->setEnabled(optMP3->isChecked() && optMP3->isEnabled());
    cboWMABitRate->setEnabled(optWMA->isChecked());
    lblWMABitRate->setEnabled(optWMA->isChecked());
    cboFLACLevel->setEnabled(optFLAC->isChecked());
    lblFLACLevel->setEnabled(optFLAC->isChecked());
    cboOpusBitRate->setEnabled(optOpus->isChecked());
    lblOpusBitRate->setEnabled(optOpus->isChecked());
}

// A mono tape is encoded at half the stereo rate the list names.
QString frmExport::opusNote(int kbps) const
{
    if (!deck_ || deck_->tape.format.nChannels != 1) {
        return QString();
    }
    return QStringLiteral(" モノラルのテープは") + QString::number(opusBitRateFor(kbps, 1)) +
           QStringLiteral("ケービーピーエスで作成");
}

ExportRequest frmExport::chosenRequest() const
{
    ExportRequest r;
    r.folder = txtDestination->text().toStdString();
    // With no format button checked the request falls back to WAV; in the same way Ask and
    // Selected are the defaults below.
    r.format = optMP3->isChecked()    ? EXPORT_MP3
               : optWMA->isChecked()  ? EXPORT_WMA
               : optFLAC->isChecked() ? EXPORT_FLAC
               : optOpus->isChecked() ? EXPORT_OPUS
                                      : EXPORT_WAV;
    // The MP3 options are those the MP3 settings dialog left in the settings.
    r.encoder = storedEncoderOptions(settings_);
    // The WMA rate is read from the item text, which is the number itself; the other two lists
    // read their item data.
    r.encoder.wmaBitRate = cboWMABitRate->currentText().toInt();
    r.encoder.flacCompressionLevel = cboFLACLevel->currentData().toInt();
    r.encoder.opusBitRate = cboOpusBitRate->currentData().toInt();
    r.overwrite = optForce->isChecked() ? OverwriteRule::Always
                  : optSkip->isChecked() ? OverwriteRule::Skip
                                         : OverwriteRule::Ask;
    r.songs = optSongsInPlayList->isChecked() ? ExportSongs::PlayList
              : optAllSongs->isChecked()      ? ExportSongs::All
                                              : ExportSongs::Selected;
    r.deleteExported = chkAutoDelete->isChecked();
    r.addSongNo = chkAddSongNo->isChecked();
    return r;
}

void frmExport::cmdOK_Click()
{
    // busy_ blocks a second OK while setProgress lets events through during the export. No deck
    // means no run is open.
    if (busy_ || !deck_) {
        return;
    }
    Deck& deck = *deck_;
    // Unattended exports were asked for with this setting on: nobody is there to answer.
    if (chkAutoDelete->isChecked() && !automatic_) {
        // Declining the warning leaves the dialog open and idle; undo is prepared only after the
        // user confirms.
        const int answer = messages_->myMsgBox(
            "「作成後にテープファイルから曲を削除」がチェックされています。よろしいでしょうか。",
            vbOKCancel | vbExclamation | vbDefaultButton2, "");
        if (answer != vbOK) {
            return;
        }
        deck.undo.prepareForUndo(false);
    }
    // During the run OK is disabled and Cancel becomes 中断, so a click on it sets cancel_ instead
    // of closing the dialog.
    cmdOK->setEnabled(false);
    busy_ = true;
    cancel_ = false;
    cmdCancel->setText(QStringLiteral("中断"));
    cmdCancel->setAccessibleName(cmdCancel->text());
    ExportRequest request = chosenRequest();
    if (request.format == EXPORT_MP3) {
        // The MP3 rates are kept as the tape's rate allows them.
        fitMP3BitRates(request.encoder, deck.tape.format.nSamplesPerSec);
    }
    // The request is stored before the run, so the choices are kept even when the export fails or
    // is cancelled.
    storeExportRequest(request, settings_);
    progressSpeech_.resetProgressSpeech();

    // The WAV write buffer and its size go together: without a buffer the size passed is 0.
    ExportIo io{deck.tape, *messages_, speech_, *this, deck.waveIo.writeWavBuffer,
                deck.waveIo.writeWavBuffer ? static_cast<std::size_t>(WaveIo::writeWavBufferBytes) : 0};
    ExportDriver driver(io, deck.markers, deck.undo, deck, deck.view);
    // The songs of the current selection are passed along with request.songs; succeeded_ keeps
    // what runExport returns.
    succeeded_ = runExport(driver, deck.undo, request, deck.markers.selection().songs(deck.tape), automatic_);

    cmdOK->setEnabled(true);
    busy_ = false;
    cmdCancel->setText(QStringLiteral("閉じる"));
    cmdCancel->setAccessibleName(cmdCancel->text());
    // hide comes before done, so the dialog is gone before exec returns. The result is Accepted
    // only when runExport reported success.
    hide();
    done(succeeded_ ? QDialog::Accepted : QDialog::Rejected);
}

void frmExport::cmdMP3_Click()
{
    if (!deck_) {
        return;
    }
    if (!mp3Settings_) {
        mp3Settings_ = new frmMP3(speech_, this);
    }
    const WaveFormat& f = deck_->tape.format;
    mp3Settings_->showDialog(settings_, f.nSamplesPerSec, f.nChannels);
    // formatChanged runs after the MP3 settings close, to refresh the format controls.
    formatChanged();
}

void frmExport::cmdCancel_Click()
{
    // While an export runs, Cancel only raises cancel_ for the writer to see through cancelled.
    // Otherwise the current choices are stored and the dialog closes as rejected.
    if (busy_) {
        cancel_ = true;
        return;
    }
    storeExportRequest(chosenRequest(), settings_);
    hide();
    done(QDialog::Rejected);
}

void frmExport::reject()
{
    // Escape and other reject paths go through the same Cancel logic, so they cannot close the
    // dialog in the middle of an export.
    cmdCancel_Click();
}

void frmExport::closeEvent(QCloseEvent* event)
{
    // Closing the window during an export is refused and counts as a cancel request.
    if (busy_) {
        cancel_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void frmExport::cmdBrowse_Click()
{
    frmFolder folder(speech_, this);
    // An unusable folder in the text field falls back to the home directory. The field changes
    // only when the folder dialog was not cancelled.
    if (!folder.setFolder(txtDestination->text())) {
        folder.setFolder(QDir::homePath());
    }
    folder.exec();
    if (!folder.canceled()) {
        txtDestination->setText(folder.chosenFolder());
    }
}

void frmExport::setItem(int i, int n)
{
    // A counter appears only for more than one song. setItem(2, 5) shows "2 / 5" and sets the
    // hidden lblSongNoYomiage to "5分の2", which becomes lblSongNo's accessible name. An n of 0 or 1
    // clears both labels.
    if (n > 1) {
        lblSongNo->setText(QString::number(i) + QStringLiteral(" / ") + QString::number(n));
        lblSongNoYomiage->setText(QString::number(n) + QStringLiteral("分の") + QString::number(i));
    } else {
        lblSongNo->clear();
        lblSongNoYomiage->clear();
    }
    lblSongNo->setAccessibleName(lblSongNoYomiage->text());
}

void frmExport::setCaption(const std::string& text)
{
    lblCurrentFile->setText(QString::fromStdString(text));
}

void frmExport::setProgress(int percent)
{
    // processEvents lets Cancel clicks, Escape and close requests reach the dialog while the
    // export holds up the event loop.
    ProgressBar1->setValue(percent);
    // speakProgress gets the percentage out of 100; progressSpeech_ was reset at the start of the
    // run.
    progressSpeech_.speakProgress(speech_, percent, 100);
    QApplication::processEvents();
}

bool frmExport::cancelled()
{
    // The writer that hears the cancel acts on it; the flag is then spent.
    const bool c = cancel_;
    cancel_ = false;
    return c;
}

bool frmExport::eventFilter(QObject* watched, QEvent* event)
{
    // Only FocusIn is acted on, and every event still goes on to QDialog's filter, so none is
    // swallowed.
    if (event->type() == QEvent::FocusIn) {
        speakFocus(watched);
    }
    return QDialog::eventFilter(watched, event);
}

void frmExport::speakFocus(QObject* control)
{
    // group tells whether control is one of the listed radio buttons. For the three radio groups
    // button is a QRadioButton, so button->text() below is never reached with null.
    auto group = [](QObject* c, std::initializer_list<QRadioButton*> members) {
        for (QRadioButton* b : members) {
            if (b == c) {
                return true;
            }
        }
        return false;
    };
    auto* button = qobject_cast<QAbstractButton*>(control);
    QString text;
    QString option;
    if (group(control, {optSelectedSong, optSongsInPlayList, optAllSongs})) {
        option = QStringLiteral("WAV/MP3/WMAファイルの作成の切り替え ") + button->text();
    } else if (group(control, {optWAV, optMP3, optWMA, optFLAC, optOpus})) {
        option = QStringLiteral("出力形式の切り替え ") + button->text();
    } else if (group(control, {optAsk, optForce, optSkip})) {
        option = QStringLiteral("上書き処理の切り替え ") + button->text();
    }
    // Radio buttons are spoken like a check box, with their group's prefix and checked state, and
    // nothing more is said.
    if (!option.isEmpty()) {
        speakCheckBox(speech_, option.toStdString(), button->isChecked());
        return;
    }
    if (control == txtDestination) {
        text = QStringLiteral("出力先フォルダの文字入力 ") + txtDestination->text();
    } else if (control == cboWMABitRate) {
        text = QStringLiteral("ビットレートの選択 ") + cboWMABitRate->currentText() + QStringLiteral("ケービーピーエス") +
               wmaNote(cboWMABitRate->currentText().toInt(), tapeRateOf(deck_));
    } else if (control == cboFLACLevel) {
        text = QStringLiteral("圧縮レベルの選択 ") + cboFLACLevel->currentText();
    } else if (control == cboOpusBitRate) {
        text = QStringLiteral("ビットレートの選択 ") + cboOpusBitRate->currentText() + QStringLiteral("ケービーピーエス") +
               opusNote(cboOpusBitRate->currentData().toInt());
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        speakCheckBox(speech_, plain(check->text()).toStdString(), check->isChecked());
        return;
    } else if (button) {
        text = plain(button->text());
    } else {
        return;
    }
    speech_.speakFocusText(text.toStdString());
}

}  // namespace tavisto
