#pragma once

#include <QString>
#include <QStringList>

class CliConsole;
class QDir;

// The tables of one run as one set, replaced as one. STEM_TAG.csv is a
// symbolic link to .STEM_tables/TAG.csv, and .STEM_tables a link to the
// folder that holds the current set (.lexometer-tables.PID.XXXXXX). A new set is written into a fresh
// folder beside it, and one rename of the .STEM_tables link puts it in
// place: a reader of the folder sees the earlier set or the new one, never
// some of each, whenever the run stops (a full disk, a kill). A target that
// is a device or a pipe is written directly and is no part of the set.
//
// The folders and links a killed run left behind are removed by the next
// run that writes the same stem there.
class TableSet {
public:
    // The targets are STEM_TAG.csv in dir.
    TableSet(const QDir& dir, const QString& stem, const QStringList& tags);
    ~TableSet();
    TableSet(const TableSet&) = delete;
    TableSet& operator=(const TableSet&) = delete;

    const QStringList& targets() const { return targets_; }
    // Where each table is written: a file in the new set's folder, or its
    // target.
    const QStringList& parts() const { return parts_; }

    // A message about a part, naming its target instead.
    QString targetNamed(QString message) const;
    // Removes the new set's folder, after a failure.
    void discard() const;
    // Puts the new set in place of the earlier one; each table keeps the
    // permissions of the one it replaces. A failure is reported, the
    // earlier set stays, and the new one is removed. False when it failed.
    bool replaceTargets(CliConsole& console) const;

private:
    // What the link of a table holds.
    QString linkTo(qsizetype table) const;

    QString dir_;
    QString pointer_;   // the .STEM_tables link
    QString setFolder_; // the new set's folder, beside it
    int folderError_ = 0; // why the new set's folder could not be made
    mutable int registration_ = 0; // the new set's folder, until it is in place
    QStringList targets_;
    QStringList parts_;
};
