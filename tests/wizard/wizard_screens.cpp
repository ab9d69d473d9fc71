// Saves pictures of the language dialog and the connection page in English and in French, for a
// look at their layout: wizard_screens <folder>. Run under the offscreen platform.
#include "AppSettings.h"
#include "CLanguageDlg.h"
#include "CommunicationSettingsDialog.h"
#include "ConfigManager.h"
#include "DisplayValues.h"
#include "ProgramFolder.h"
#include "TextHelpers.h"
#include "ZAVOPropertySheet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <cstdio>

namespace {

bool Save(QWidget& widget, const QString& file)
{
    widget.show();
    QApplication::processEvents();
    const bool saved = widget.grab().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "failed", qPrintable(file));
    widget.hide();
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: wizard_screens <folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    ProgramFolder root;
    if (!QFile::copy(QStringLiteral(ZAVORA_FRENCH_PACK), root.filePath(QStringLiteral("ZIDODOV.rcc"))))
        return 1;
    ConfigManager::Instance()->Load(false);

    AppSettings settings;
    settings.BuildLanguageList();
    bool saved = true;
    for (const auto& [index, suffix] : {std::pair {0, "en"}, std::pair {1, "fr"}}) {
        settings.SelectLanguage(true, index);
        CLanguageDlg language(index);
        saved &= Save(language, out.filePath(QStringLiteral("language-%1.png").arg(QLatin1String(suffix))));

        // The page after a successful test of a demo file, its longest result text shown.
        ZAVOPropertySheet sheet(&settings);
        CommunicationSettingsDialog* page = sheet.ConnectionPage();
        sheet.show();
        page->fileRadio->click();
        page->filePathEdit->setText(QStringLiteral("/opt/zavora/demo-packets.txt"));
        page->statusLabel->setText(LoadText(130));
        saved &= Save(sheet, out.filePath(QStringLiteral("connection-%1.png").arg(QLatin1String(suffix))));
    }
    LanguageModule = nullptr;
    return saved ? 0 : 1;
}
