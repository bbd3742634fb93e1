/*
 * Shows a line's two settings dialogs with Qt widgets. Each call builds a modal QDialog on the
 * stack whose layouts take ownership of the widgets. On OK the dialog copies the choices back into
 * the caller's values; on Cancel, or with no QApplication, it answers false and changes nothing.
 * Text crosses between the 8-bit config strings and QString as Latin-1.
 */
#include "platform/telephony/LineDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qz {

namespace {

// A stored speed that is not in this list shows the first entry, 2400, and is saved as that on OK.
const uint32_t kSpeeds[] = { 2400, 9600, 19200, 38400, 57600, 115200, 230400 };

QString fromAnsi(const std::string& s)
{
    // Each byte becomes the code point of the same value.
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

std::string toAnsi(const QString& s)
{
    // Characters that Latin-1 cannot hold become '?'.
    const QByteArray b = s.toLatin1();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

class QtLineDialogs final : public LineDialogs {
public:
    bool editLine(QZ_HWND, LineConfig& config) override
    {
        // A QCoreApplication without widgets also gets false.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
        QDialog d(QApplication::activeWindow());
        d.setWindowTitle(QStringLiteral("Propriedades de %1").arg(fromAnsi(config.name)));
        auto* form = new QFormLayout;
        auto* device = new QLineEdit(fromAnsi(config.device));
        auto* speed = new QComboBox;
        for (uint32_t s : kSpeeds) {
            speed->addItem(QString::number(s), s);
            // The speed is kept as item data and read back through currentData on OK.
            if (s == config.speed) speed->setCurrentIndex(speed->count() - 1);
        }
        auto* flow = new QComboBox;
        flow->addItem(QStringLiteral("Hardware (RTS/CTS)"));
        flow->addItem(QStringLiteral("Nenhum"));
        flow->setCurrentIndex(config.hardwareFlow ? 0 : 1);
        auto* init = new QLineEdit(fromAnsi(config.init));
        // The limits, 63 and 127, leave room for the zero that encodeLineConfig keeps in each
        // field.
        init->setMaxLength(static_cast<int>(kLineInitSize - 1));
        device->setMaxLength(static_cast<int>(kLineNameSize - 1));
        // Device paths are long: the boxes show them whole.
        const QFontMetrics fm = device->fontMetrics();
        // The wider of the current path and 40 'x' characters, plus 16 pixels of margin.
        const int wide = std::max(fm.horizontalAdvance(device->text()), fm.horizontalAdvance(QLatin1Char('x')) * 40) + 16;
        device->setMinimumWidth(wide);
        init->setMinimumWidth(wide);
        form->addRow(QStringLiteral("Porta:"), device);
        form->addRow(QStringLiteral("Velocidade máxima:"), speed);
        form->addRow(QStringLiteral("Controle de fluxo:"), flow);
        form->addRow(QStringLiteral("Comandos de inicialização:"), init);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
        QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
        auto* box = new QVBoxLayout(&d);
        box->addLayout(form);
        box->addWidget(buttons);
        // Nothing is written back unless the user pressed OK.
        if (d.exec() != QDialog::Accepted) return false;
        // Blanks at either end are trimmed before storing.
        config.device = toAnsi(device->text().trimmed());
        config.speed = speed->currentData().toUInt();
        config.hardwareFlow = flow->currentIndex() == 0;
        config.init = toAnsi(init->text().trimmed());
        return true;
    }

    bool dialProperties(QZ_HWND, const LineConfig& config, const std::string& address, char& dialMode) override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
        QDialog d(QApplication::activeWindow());
        d.setWindowTitle(QStringLiteral("Propriedades de discagem"));
        auto* box = new QVBoxLayout(&d);
        auto* number = new QLabel(QStringLiteral("Número: %1").arg(fromAnsi(address)));
        // Plain text, so an address that looks like markup is shown literally.
        number->setTextFormat(Qt::PlainText);
        box->addWidget(number);
        box->addWidget(new QLabel(QStringLiteral("Discar usando:")));
        auto* tone = new QRadioButton(QStringLiteral("Tom"));
        auto* pulse = new QRadioButton(QStringLiteral("Pulso"));
        (config.dialMode == 'P' ? pulse : tone)->setChecked(true);
        box->addWidget(tone);
        box->addWidget(pulse);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
        QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
        box->addWidget(buttons);
        if (d.exec() != QDialog::Accepted) return false;
        dialMode = pulse->isChecked() ? 'P' : 'T';
        return true;
    }
};

} // namespace

LineDialogs& qtLineDialogs()
{
    // A single instance for the whole process; it holds no state between calls.
    static QtLineDialogs dialogs;
    return dialogs;
}

} // namespace qz
