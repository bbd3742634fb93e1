// Qt's own dialogs speak the programs' language once its translation is loaded.
#include "shared/qt/QtTranslation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

TEST(QtTranslation, QtsOwnDialogsSpeakPortuguese)
{
    ASSERT_TRUE(qz::installQtTranslation(*QCoreApplication::instance()));
    {
        QFileDialog dialog(nullptr, QStringLiteral("x"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* name = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->text(), QStringLiteral("&Nome do arquivo:"));
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    }
    // the other tests of this program see Qt's own texts
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    QLocale::setDefault(QLocale::c());
}

} // namespace
