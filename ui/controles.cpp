#include "ui/controles.h"
// stub
#include <QLineEdit>
#include <QToolButton>
#include <QPainter>
TDirectoryEdit::TDirectoryEdit(QWidget *p) : QWidget(p), edit(new QLineEdit(this)), bouton(new QToolButton(this)) {}
QString TDirectoryEdit::Directory() const { return edit->text(); }
void TDirectoryEdit::SetDirectory(const QString &d) { edit->setText(d); }
void TDirectoryEdit::OuvreChoix() {}
TFileNameEdit::TFileNameEdit(QWidget *p) : QWidget(p), edit(new QLineEdit(this)), bouton(new QToolButton(this)) {}
QString TFileNameEdit::FileName() const { return edit->text(); }
void TFileNameEdit::SetFileName(const QString &n) { edit->setText(n); }
void TFileNameEdit::OuvreChoix() {}
TFileListBox::TFileListBox(QWidget *p) : QListWidget(p) {}
void TFileListBox::SetDirectory(const QString &d) { directory = d; }
QString TFileListBox::GetSelectedText() const { return {}; }
TColorBox::TColorBox(QWidget *p) : QComboBox(p) {}
void TColorBox::SetSelected(std::int32_t c) { valeur = c; }
TImage::TImage(QWidget *p) : QWidget(p) {}
void TImage::SetPicture(const QImage &i) { image = i; update(); }
void TImage::Clear() { image = QImage(); update(); }
void TImage::paintEvent(QPaintEvent *) { QPainter p(this); p.drawImage(0, 0, image); }
TMemo::TMemo(QWidget *p) : QPlainTextEdit(p) {}
std::string TMemo::Octets() const { return toPlainText().toStdString(); }
void TMemo::SetOctets(const std::string &o) { setPlainText(QString::fromStdString(o)); }
QColor CouleurQt(std::int32_t c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }
