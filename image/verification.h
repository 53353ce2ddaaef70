#pragma once
// The check of a whole narration against its folder: what is missing,
// unreadable, doubled or left over, found from one listing of the folder and
// the pictures' headers, without decoding any picture.

#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "storage/rattachement.h"

enum class Constat {
    LigneVide,            // an empty line among the entries
    EnDouble,             // the same entry again; `detail` is the first position
    ImageManquante,       // no picture of that name, even ignoring letter case
    TrouveeParCasse,      // found only ignoring letter case; `detail` is the name on disk
    ExtensionInconnue,    // the name is no picture kind
    ImageIllisible,       // the header cannot be read; `detail` is the message
    FormatInutilisable,   // the format file is not four lines; `detail` its name
    CoteIllisible,        // a side file cannot be read; `detail` the message
    CotesSansImage,       // side files (regular files) whose picture no longer exists: the orphans
    CotesHorsNarration,   // side files of a picture the narration does not list: still its own
};

struct Remarque
{
    Constat constat;
    int position = 0;    // of the entry, from 1; 0 for side files of the folder
    std::string entree;  // the entry, or the picture name the side files are named after
    std::string detail;
    CotesOrphelins cotes; // the side files, for the last two kinds
};

struct RapportNarration
{
    int entrees = 0;
    std::vector<Remarque> remarques;
    // Entries whose picture is there with neither comment nor format file:
    // what orphaned side files can be given to. Each once, in order.
    std::vector<std::string> imagesSansCotes;
    bool annule = false;
};

// Checks the narration text against the folder. `avance` is told how many
// entries were checked out of how many, every 32 entries, and returns false
// to stop: the report then has `annule` set and what the entries checked
// so far showed, without the folder's side files. Changes nothing on disk.
RapportNarration VerifieNarration(const std::string &texte, const std::string &dossier,
                                  const std::function<bool(int fait, int total)> &avance = {});

// The report as lines of French text, one a remark, each naming the entry
// and its position; a line saying all is well when there is no remark.
QString TexteRapport(const RapportNarration &rapport);
// One remark's line.
QString TexteRemarque(const Remarque &remarque);
