#include "game/front_end/words.h"

namespace vantorque::state_screen {
namespace {

// English, French, German. Upper-case letters, digits and spaces only: the menu fonts have
// no accents, umlauts or apostrophe.
constexpr std::string_view kWords[kWordRows][3] = {
    {"SAVE STATES", "SAUVEGARDES RAPIDES", "SCHNELLSPEICHER"},
    {"EMPTY", "VIDE", "LEER"},
    {"LOAD", "CHARGER", "LADEN"},
    {"SAVE", "SAUVER", "SPEICHERN"},
    {"DELETE", "EFFACER", "LOESCHEN"},
    {"BACK", "RETOUR", "ZURUECK"},
    {"YES", "OUI", "JA"},
    {"NO", "NON", "NEIN"},
    {"TODAY", "AUJOURD HUI", "HEUTE"},
    {"YESTERDAY", "HIER", "GESTERN"},
    {"MAIN MENU", "MENU PRINCIPAL", "HAUPTMENUE"},
    {"OTHER BUILD", "AUTRE VERSION", "ANDERE VERSION"},
    {"HARDCORE KEEPS SAVE STATES FROM LOADING", "LE MODE HARDCORE EMPECHE LE CHARGEMENT",
     "HARDCORE LAESST NICHTS LADEN"},
    {"REGULAR", "NORMAL", "NORMAL"},
    {"HARD", "DIFFICILE", "SCHWER"},
    {"MISSION", "MISSION", "MISSION"},
    {"LOAD {}", "CHARGER {}", "{} LADEN"},
    {"OVERWRITE {}", "REMPLACER {}", "{} UEBERSCHREIBEN"},
    {"DELETE {}", "EFFACER {}", "{} LOESCHEN"},
    {"PLAY SINCE THE LAST SAVE IS LOST", "LE JEU DEPUIS LA DERNIERE SAUVEGARDE EST PERDU",
     "DAS SPIEL SEIT DEM LETZTEN SPEICHERN GEHT VERLOREN"},
    {"SAVING", "SAUVEGARDE", "SPEICHERT"},
    {"LOADING", "CHARGEMENT", "LAEDT"},
    {"CROSS", "CROIX", "KREUZ"},
    {"CIRCLE", "ROND", "KREIS"},
    {"SQUARE", "CARRE", "QUADRAT"},
    {"TRIANGLE", "TRIANGLE", "DREIECK"},
    {"SHIFT ENTER", "MAJ ENTREE", "UMSCHALT EINGABE"},
    {"START", "COMMENCER", "STARTEN"},
};

}  // namespace

std::string_view localized_word(int row, std::string_view language) {
    // The callers pass constant rows; any other row gets nothing rather than a stray read.
    if (row < 0 || row >= kWordRows) return {};
    const int column = language == "French" ? 1 : language == "German" ? 2 : 0;
    return kWords[row][column];
}

}  // namespace vantorque::state_screen
