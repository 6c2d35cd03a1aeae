#pragma once

#include "displayrow.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class FleetCli;
class QJsonObject;

namespace Ui {
class AddDisplaysDialog;
}

// Adds displays to the inventory three ways: ticked among those a search
// found (the search runs in orvane-cli, off this thread's time), typed by
// address, or from a file. Shown with open(); it stays up for more.
class AddDisplaysDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(AddDisplaysDialog)

public:
    explicit AddDisplaysDialog(const QStringList &known, QWidget *parent = nullptr);
    ~AddDisplaysDialog() override;

    // Starts a search (the dialog starts one when first shown).
    void search();
    bool isSearching() const;
    // The model a search name carries ("ORV_57M_4G_1" -> "57M_4G"); "" when
    // none of the known models.
    static QString modelFromName(const QString &name);
    // Displays already in the inventory are listed without a box.
    void setKnown(const QStringList &addresses);

signals:
    void addRequested(const QList<DisplayEntry> &entries);
    void importRequested(const QString &path);
    void searchFinished();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_btn_searchAgain_clicked();
    void on_btn_addChecked_clicked();
    void on_btn_addAddress_clicked();
    void on_btn_importFile_clicked();
    void on_btn_addClose_clicked();

private:
    void onFound(const QJsonObject &device);
    void onSearchEnd();

    Ui::AddDisplaysDialog *ui = nullptr;
    FleetCli *mSearch = nullptr;
    QStringList mKnown;
    bool mSearched = false;
};
