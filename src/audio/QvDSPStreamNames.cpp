/*
 * Maps three-letter language codes to English names and locale ids through the ISO5392Languages
 * table, maps locale ids back to language names, and collects the audio stream names for the
 * filter's inputs. The names come either from a splitter's stream list (CollectStreamSelectNames)
 * or from the ".mss" file beside the medium (CollectMssNames). The name lookups share FindCode, a
 * lowercase linear search of the table; LocaleLanguageName also asks Qt for a language's name. A
 * small ini reader underlies the ".mss" path: ReadIniInteger builds on ReadIniString, and each
 * call reopens and rescans the file. Both collectors append to the caller's list in stream order,
 * one entry per stream, with names cut to kNameLength characters.
 */
#include "audio/QvDSPStreamNames.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

using namespace platform::graph;

// The codes in order of their English names. A terminology code (deu) is named "Unknown deu": its
// language is found under the bibliographic code (ger).
const TISO5392LANG ISO5392Languages[474] = {
    {"abk", "Abkhazian", 0},
    {"ace", "Achinese", 0},
    {"ach", "Acoli", 0},
    {"ada", "Adangme", 0},
    {"aar", "Afar", 0},
    {"afh", "Afrihili", 0},
    {"afr", "Afrikaans", 0x36},
    {"afa", "Afro-Asiatic languages", 0},
    {"aka", "Akan", 0},
    {"akk", "Akkadian", 0},
    {"alb", "Albanian", 0x1C},
    {"sqi", "Unknown sqi", 0},
    {"ale", "Aleut", 0},
    {"alg", "Algonquian languages", 0},
    {"tut", "Altaic languages", 0},
    {"amh", "Amharic", 0x5E},
    {"apa", "Apache languages", 0},
    {"ara", "Arabic", 0x01},
    {"arg", "Aragonese", 0},
    {"arc", "Imperial Aramaic (700-300 BCE); Official Aramaic (700-300 BCE)", 0},
    {"arp", "Arapaho", 0},
    {"arn", "Mapuche; Mapudungun", 0},
    {"arw", "Arawak", 0},
    {"arm", "Armenian", 0x2B},
    {"hye", "Unknown hye", 0},
    {"art", "Artificial languages", 0},
    {"asm", "Assamese", 0x4D},
    {"ast", "Asturian; Asturleonese; Bable; Leonese", 0},
    {"ath", "Athapascan languages", 0},
    {"aus", "Australian languages", 0},
    {"map", "Austronesian languages", 0},
    {"ava", "Avaric", 0},
    {"ave", "Avestan", 0},
    {"awa", "Awadhi", 0},
    {"aym", "Aymara", 0},
    {"aze", "Azerbaijani", 0x2C},
    {"ban", "Balinese", 0},
    {"bat", "Baltic languages", 0},
    {"bal", "Baluchi", 0},
    {"bam", "Bambara", 0},
    {"bai", "Bamileke languages", 0},
    {"bad", "Banda languages", 0},
    {"bnt", "Bantu (Other)", 0},
    {"bas", "Basa", 0},
    {"bak", "Bashkir", 0},
    {"baq", "Basque", 0x2D},
    {"eus", "Unknown eus", 0},
    {"btk", "Batak languages", 0},
    {"bej", "Bedawiyet; Beja", 0},
    {"bel", "Belarusian", 0x23},
    {"bem", "Bemba", 0},
    {"ben", "Bengali", 0x45},
    {"ber", "Berber languages", 0},
    {"bho", "Bhojpuri", 0},
    {"bih", "Bihari languages", 0},
    {"bik", "Bikol", 0},
    {"bin", "Bini; Edo", 0},
    {"bis", "Bislama", 0},
    {"nob", "Bokmål, Norwegian; Norwegian Bokmål", 0},
    {"bos", "Bosnian", 0},
    {"bra", "Braj", 0},
    {"bre", "Breton", 0},
    {"bug", "Buginese", 0},
    {"bul", "Bulgarian", 0x02},
    {"bua", "Buriat", 0},
    {"bur", "Burmese", 0x55},
    {"mya", "Unknown mya", 0},
    {"cad", "Caddo", 0},
    {"car", "Galibi Carib", 0},
    {"spa", "Castilian; Spanish", 0x0A},
    {"cat", "Catalan; Valencian", 0x03},
    {"cau", "Caucasian languages", 0},
    {"ceb", "Cebuano", 0},
    {"cel", "Celtic languages", 0},
    {"cai", "Central American Indian languages", 0},
    {"chg", "Chagatai", 0},
    {"cmc", "Chamic languages", 0},
    {"cha", "Chamorro", 0},
    {"che", "Chechen", 0},
    {"chr", "Cherokee", 0x5C},
    {"nya", "Chewa; Chichewa; Nyanja", 0},
    {"chy", "Cheyenne", 0},
    {"chb", "Chibcha", 0},
    {"chi", "Chinese", 0x04},
    {"zho", "Unknown zho", 0},
    {"chn", "Chinook jargon", 0},
    {"chp", "Chipewyan; Dene Suline", 0},
    {"cho", "Choctaw", 0},
    {"zha", "Chuang; Zhuang", 0},
    {"chu", "Church Slavic; Church Slavonic; Old Bulgarian; Old Church Slavonic; Old Slavonic", 0},
    {"chk", "Chuukese", 0},
    {"chv", "Chuvash", 0},
    {"cop", "Coptic", 0},
    {"cor", "Cornish", 0},
    {"cos", "Corsican", 0},
    {"cre", "Cree", 0},
    {"mus", "Creek", 0},
    {"crp", "Creoles and pidgins", 0},
    {"cpe", "Creoles and pidgins, English based", 0},
    {"cpf", "Creoles and pidgins, French-based", 0},
    {"cpp", "Creoles and pidgins, Portuguese-based", 0},
    {"scr", "Croatian", 0x1A},
    {"hrv", "Unknown hrv", 0},
    {"cus", "Cushitic languages", 0},
    {"cze", "Czech", 0x05},
    {"ces", "Unknown ces", 0},
    {"dak", "Dakota", 0},
    {"dan", "Danish", 0x06},
    {"dar", "Dargwa", 0},
    {"day", "Land Dayak languages", 0},
    {"del", "Delaware", 0},
    {"din", "Dinka", 0},
    {"div", "Dhivehi; Divehi; Maldivian", 0x65},
    {"doi", "Dogri", 0},
    {"dgr", "Dogrib", 0},
    {"dra", "Dravidian languages", 0},
    {"dua", "Duala", 0},
    {"dut", "Dutch; Flemish", 0x13},
    {"nld", "Unknown nld", 0},
    {"dum", "Dutch, Middle (ca. 1050-1350)", 0},
    {"dyu", "Dyula", 0},
    {"dzo", "Dzongkha", 0},
    {"efi", "Efik", 0},
    {"egy", "Egyptian (Ancient)", 0},
    {"eka", "Ekajuk", 0},
    {"elx", "Elamite", 0},
    {"eng", "English", 0x09},
    {"enm", "English, Middle (1100-1500)", 0},
    {"ang", "English, Old (ca. 450-1100)", 0},
    {"epo", "Esperanto", 0},
    {"est", "Estonian", 0x25},
    {"ewe", "Ewe", 0},
    {"ewo", "Ewondo", 0},
    {"fan", "Fang", 0},
    {"fat", "Fanti", 0},
    {"fao", "Faroese", 0x38},
    {"fij", "Fijian", 0},
    {"fin", "Finnish", 0x0B},
    {"fiu", "Finno-Ugrian languages", 0},
    {"fon", "Fon", 0},
    {"fre", "French", 0x0C},
    {"fra", "Unknown fra", 0},
    {"frm", "French, Middle (ca. 1400-1600)", 0},
    {"fro", "French, Old (842-ca. 1400)", 0},
    {"fry", "Western Frisian", 0x62},
    {"fur", "Friulian", 0},
    {"ful", "Fulah", 0},
    {"gaa", "Ga", 0},
    {"gla", "Gaelic; Scottish Gaelic", 0x3C},
    {"glg", "Galician", 0},
    {"lug", "Ganda", 0},
    {"gay", "Gayo", 0},
    {"gba", "Gbaya", 0},
    {"gez", "Geez", 0},
    {"geo", "Georgian", 0x37},
    {"kat", "Unknown kat", 0},
    {"ger", "German", 0x07},
    {"deu", "Unknown deu", 0},
    {"nds", "German, Low; Low German; Low Saxon; Saxon, Low", 0},
    {"gmh", "German, Middle High (ca. 1050-1500)", 0},
    {"goh", "German, Old High (ca. 750-1050)", 0},
    {"gem", "Germanic languages", 0},
    {"kik", "Gikuyu; Kikuyu", 0},
    {"gil", "Gilbertese", 0},
    {"gon", "Gondi", 0},
    {"gor", "Gorontalo", 0},
    {"got", "Gothic", 0},
    {"grb", "Grebo", 0},
    {"grc", "Greek, Ancient (to 1453)", 0x08},
    {"gre", "Greek, Modern (1453-)", 0x08},
    {"ell", "Unknown ell", 0},
    {"kal", "Greenlandic; Kalaallisut", 0},
    {"grn", "Guarani", 0x74},
    {"guj", "Gujarati", 0x47},
    {"gwi", "Gwich'in", 0},
    {"hai", "Haida", 0},
    {"hau", "Hausa", 0x68},
    {"haw", "Hawaiian", 0x75},
    {"heb", "Hebrew", 0x0D},
    {"her", "Herero", 0},
    {"hil", "Hiligaynon", 0},
    {"him", "Himachali languages; Western Pahari languages", 0},
    {"hin", "Hindi", 0x39},
    {"hmo", "Hiri Motu", 0},
    {"hit", "Hittite", 0},
    {"hmn", "Hmong; Mong", 0},
    {"hun", "Hungarian", 0x0E},
    {"hup", "Hupa", 0},
    {"iba", "Iban", 0},
    {"ice", "Icelandic", 0x0F},
    {"isl", "Unknown isl", 0},
    {"ido", "Ido", 0},
    {"ibo", "Igbo", 0x70},
    {"ijo", "Ijo languages", 0},
    {"ilo", "Iloko", 0},
    {"smn", "Inari Sami", 0},
    {"inc", "Indic languages", 0},
    {"ine", "Indo-European languages", 0},
    {"ind", "Indonesian", 0x21},
    {"inh", "Ingush", 0},
    {"ina", "Interlingua (International Auxiliary Language Association)", 0},
    {"ile", "Interlingue; Occidental", 0},
    {"iku", "Inuktitut", 0x5D},
    {"ipk", "Inupiaq", 0},
    {"ira", "Iranian languages", 0},
    {"gle", "Irish", 0x3C},
    {"mga", "Irish, Middle (900-1200)", 0},
    {"sga", "Irish, Old (to 900)", 0},
    {"iro", "Iroquoian languages", 0},
    {"ita", "Italian", 0x10},
    {"jpn", "Japanese", 0x11},
    {"jav", "Javanese", 0},
    {"jrb", "Judeo-Arabic", 0},
    {"jpr", "Judeo-Persian", 0},
    {"kbd", "Kabardian", 0},
    {"kab", "Kabyle", 0},
    {"kac", "Jingpho; Kachin", 0},
    {"kam", "Kamba", 0},
    {"kan", "Kannada", 0x4B},
    {"kau", "Kanuri", 0x71},
    {"kaa", "Kara-Kalpak", 0},
    {"kar", "Karen languages", 0},
    {"kas", "Kashmiri", 0x60},
    {"kaw", "Kawi", 0},
    {"kaz", "Kazakh", 0x3F},
    {"kha", "Khasi", 0},
    {"khm", "Central Khmer", 0x53},
    {"khi", "Khoisan languages", 0},
    {"kho", "Khotanese; Sakan", 0},
    {"kmb", "Kimbundu", 0},
    {"kin", "Kinyarwanda", 0},
    {"kir", "Kirghiz; Kyrgyz", 0x40},
    {"kom", "Komi", 0},
    {"kon", "Kongo", 0},
    {"kok", "Konkani", 0x57},
    {"kor", "Korean", 0x12},
    {"kos", "Kosraean", 0},
    {"kpe", "Kpelle", 0},
    {"kro", "Kru languages", 0},
    {"kua", "Kuanyama; Kwanyama", 0},
    {"kum", "Kumyk", 0},
    {"kur", "Kurdish", 0},
    {"kru", "Kurukh", 0},
    {"kut", "Kutenai", 0},
    {"lad", "Ladino", 0},
    {"lah", "Lahnda", 0},
    {"lam", "Lamba", 0},
    {"lao", "Lao", 0x54},
    {"lat", "Latin", 0x76},
    {"lav", "Latvian", 0x26},
    {"ltz", "Letzeburgesch; Luxembourgish", 0},
    {"lez", "Lezghian", 0},
    {"lim", "Limburgan; Limburger; Limburgish", 0},
    {"lin", "Lingala", 0},
    {"lit", "Lithuanian", 0x27},
    {"loz", "Lozi", 0},
    {"lub", "Luba-Katanga", 0},
    {"lua", "Luba-Lulua", 0},
    {"lui", "Luiseno", 0},
    {"smj", "Lule Sami", 0},
    {"lun", "Lunda", 0},
    {"luo", "Luo (Kenya and Tanzania)", 0},
    {"lus", "Lushai", 0},
    {"mac", "Macedonian", 0x2F},
    {"mkd", "Unknown mkd", 0},
    {"mad", "Madurese", 0},
    {"mag", "Magahi", 0},
    {"mai", "Maithili", 0},
    {"mak", "Makasar", 0},
    {"mlg", "Malagasy", 0},
    {"may", "Malay", 0x3E},
    {"msa", "Unknown msa", 0},
    {"mal", "Malayalam", 0x4C},
    {"mlt", "Maltese", 0x3A},
    {"mnc", "Manchu", 0},
    {"mdr", "Mandar", 0},
    {"man", "Mandingo", 0},
    {"mni", "Manipuri", 0x58},
    {"mno", "Manobo languages", 0},
    {"glv", "Manx", 0},
    {"mao", "Maori", 0},
    {"mri", "Unknown mri", 0},
    {"mar", "Marathi", 0x4E},
    {"chm", "Mari", 0},
    {"mah", "Marshallese", 0},
    {"mwr", "Marwari", 0},
    {"mas", "Masai", 0},
    {"myn", "Mayan languages", 0},
    {"men", "Mende", 0},
    {"mic", "Mi'kmaq; Micmac", 0},
    {"min", "Minangkabau", 0},
    {"mis", "Uncoded languages", 0},
    {"moh", "Mohawk", 0},
    {"mol", "Moldavian", 0},
    {"mkh", "Mon-Khmer languages", 0},
    {"lol", "Mongo", 0},
    {"mon", "Mongolian", 0x50},
    {"mos", "Mossi", 0},
    {"mul", "Multiple languages", 0},
    {"mun", "Munda languages", 0},
    {"nah", "Nahuatl languages", 0},
    {"nau", "Nauru", 0},
    {"nav", "Navaho; Navajo", 0},
    {"nde", "Ndebele, North; North Ndebele", 0},
    {"nbl", "Ndebele, South; South Ndebele", 0},
    {"ndo", "Ndonga", 0},
    {"nap", "Neapolitan", 0},
    {"nep", "Nepali", 0x61},
    {"new", "Nepal Bhasa; Newari", 0},
    {"nia", "Nias", 0},
    {"nic", "Niger-Kordofanian languages", 0},
    {"ssa", "Nilo-Saharan languages", 0},
    {"niu", "Niuean", 0},
    {"non", "Norse, Old", 0},
    {"nai", "North American Indian languages", 0},
    {"sme", "Northern Sami", 0},
    {"nor", "Norwegian", 0x14},
    {"nno", "Norwegian Nynorsk; Nynorsk, Norwegian", 0},
    {"nub", "Nubian languages", 0},
    {"nym", "Nyamwezi", 0},
    {"nyn", "Nyankole", 0},
    {"nyo", "Nyoro", 0},
    {"nzi", "Nzima", 0},
    {"oci", "Occitan (post 1500); Provençal", 0},
    {"oji", "Ojibwa", 0},
    {"ori", "Oriya", 0x48},
    {"orm", "Oromo", 0x72},
    {"osa", "Osage", 0},
    {"oss", "Ossetian; Ossetic", 0},
    {"oto", "Otomian languages", 0},
    {"pal", "Pahlavi", 0},
    {"pau", "Palauan", 0},
    {"pli", "Pali", 0},
    {"pam", "Kapampangan; Pampanga", 0},
    {"pag", "Pangasinan", 0},
    {"pan", "Panjabi; Punjabi", 0},
    {"pap", "Papiamento", 0x79},
    {"paa", "Papuan languages", 0},
    {"per", "Persian", 0},
    {"fas", "Unknown fas", 0},
    {"peo", "Persian, Old (ca. 600-400 B.C.)", 0x29},
    {"phi", "Philippine languages", 0},
    {"phn", "Phoenician", 0},
    {"pon", "Pohnpeian", 0},
    {"pol", "Polish", 0x15},
    {"por", "Portuguese", 0x16},
    {"pra", "Prakrit languages", 0},
    {"pro", "Provençal, Old (to 1500)", 0},
    {"pus", "Pashto; Pushto", 0x63},
    {"que", "Quechua", 0},
    {"roh", "Romansh", 0},
    {"raj", "Rajasthani", 0},
    {"rap", "Rapanui", 0},
    {"rar", "Cook Islands Maori; Rarotongan", 0},
    {"roa", "Romance languages", 0},
    {"rum", "Moldavian; Moldovan; Romanian", 0x18},
    {"ron", "Unknown ron", 0},
    {"rom", "Romany", 0},
    {"run", "Rundi", 0},
    {"rus", "Russian", 0x19},
    {"sal", "Salishan languages", 0},
    {"sam", "Samaritan Aramaic", 0},
    {"smi", "Sami languages", 0x3B},
    {"smo", "Samoan", 0},
    {"sad", "Sandawe", 0},
    {"sag", "Sango", 0},
    {"san", "Sanskrit", 0x4F},
    {"sat", "Santali", 0},
    {"srd", "Sardinian", 0},
    {"sas", "Sasak", 0},
    {"sco", "Scots", 0},
    {"sel", "Selkup", 0},
    {"sem", "Semitic languages", 0},
    {"scc", "Serbian", 0x1A},
    {"srp", "Unknown srp", 0},
    {"srr", "Serer", 0},
    {"shn", "Shan", 0},
    {"sna", "Shona", 0},
    {"iii", "Nuosu; Sichuan Yi", 0},
    {"sid", "Sidamo", 0},
    {"sgn", "Sign Languages", 0},
    {"bla", "Siksika", 0},
    {"snd", "Sindhi", 0x59},
    {"sin", "Sinhala; Sinhalese", 0x5B},
    {"sit", "Sino-Tibetan languages", 0},
    {"sio", "Siouan languages", 0},
    {"sms", "Skolt Sami", 0},
    {"den", "Slave (Athapascan)", 0},
    {"sla", "Slavic languages", 0},
    {"slo", "Slovak", 0x1B},
    {"slk", "Unknown slk", 0},
    {"slv", "Slovenian", 0x24},
    {"sog", "Sogdian", 0},
    {"som", "Somali", 0x77},
    {"son", "Songhai languages", 0},
    {"snk", "Soninke", 0},
    {"wen", "Sorbian languages", 0},
    {"nso", "Northern Sotho; Pedi; Sepedi", 0},
    {"sot", "Sotho, Southern", 0},
    {"sai", "South American Indian (Other)", 0},
    {"sma", "Southern Sami", 0},
    {"suk", "Sukuma", 0},
    {"sux", "Sumerian", 0},
    {"sun", "Sundanese", 0},
    {"sus", "Susu", 0},
    {"swa", "Swahili", 0x41},
    {"ssw", "Swati", 0},
    {"swe", "Swedish", 0x1D},
    {"syr", "Syriac", 0x5A},
    {"tgl", "Tagalog", 0x64},
    {"tah", "Tahitian", 0},
    {"tai", "Tai languages", 0},
    {"tgk", "Tajik", 0x28},
    {"tmh", "Tamashek", 0},
    {"tam", "Tamil", 0x49},
    {"tat", "Tatar", 0x44},
    {"tel", "Telugu", 0x4A},
    {"ter", "Tereno", 0},
    {"tet", "Tetum", 0},
    {"tha", "Thai", 0x1E},
    {"tib", "Tibetan", 0x51},
    {"bod", "Unknown bod", 0},
    {"tig", "Tigre", 0},
    {"tir", "Tigrinya", 0x73},
    {"tem", "Timne", 0},
    {"tiv", "Tiv", 0},
    {"tli", "Tlingit", 0},
    {"tpi", "Tok Pisin", 0},
    {"tkl", "Tokelau", 0},
    {"tog", "Tonga (Nyasa)", 0},
    {"ton", "Tonga (Tonga Islands)", 0},
    {"tsi", "Tsimshian", 0},
    {"tso", "Tsonga", 0x31},
    {"tsn", "Tswana", 0},
    {"tum", "Tumbuka", 0},
    {"tup", "Tupi languages", 0},
    {"tur", "Turkish", 0x1F},
    {"ota", "Turkish, Ottoman (1500-1928)", 0},
    {"tuk", "Turkmen", 0x42},
    {"tvl", "Tuvalu", 0},
    {"tyv", "Tuvinian", 0},
    {"twi", "Twi", 0},
    {"uga", "Ugaritic", 0},
    {"uig", "Uighur; Uyghur", 0},
    {"ukr", "Ukrainian", 0x22},
    {"umb", "Umbundu", 0},
    {"und", "Undetermined", 0},
    {"urd", "Urdu", 0x20},
    {"uzb", "Uzbek", 0x43},
    {"vai", "Vai", 0},
    {"ven", "Venda", 0x33},
    {"vie", "Vietnamese", 0x2A},
    {"vol", "Volapük", 0},
    {"vot", "Votic", 0},
    {"wak", "Wakashan languages", 0},
    {"wal", "Walamo", 0},
    {"wln", "Walloon", 0},
    {"war", "Waray", 0},
    {"was", "Washo", 0},
    {"wel", "Welsh", 0x52},
    {"cym", "Unknown cym", 0},
    {"wol", "Wolof", 0},
    {"xho", "Xhosa", 0x34},
    {"sah", "Yakut", 0},
    {"yao", "Yao", 0},
    {"yap", "Yapese", 0},
    {"yid", "Yiddish", 0x3D},
    {"yor", "Yoruba", 0x6A},
    {"ypk", "Yupik languages", 0},
    {"znd", "Zande languages", 0},
    {"zap", "Zapotec", 0},
    {"zen", "Zenaga", 0},
    {"zul", "Zulu", 0x35},
    {"zun", "Zuni", 0},
};

namespace {

// ReadIniString cuts every value it returns to this many characters, the default value included.
constexpr int kIniValueLength = 259;
// Append cuts each stored stream name to this length, the same limit TStreamNameEntry documents
// for its Name.
constexpr int kNameLength = 1023;

// Lowercases the code and compares it with each row in table order, returning the first match or
// null, so "GER" and "ger" find the same row. Characters outside Latin-1 do not survive toLatin1,
// so such a code finds no row, and neither does an empty code.
const TISO5392LANG* FindCode(const QString& code) {
    const QByteArray lower = code.toLower().toLatin1();
    for (const TISO5392LANG& row : ISO5392Languages) {
        if (lower == row.Code) return &row;
    }
    return nullptr;
}

// "0x" followed by hex digits (more than two characters in all): the locale id it spells.
bool HexLocale(const QString& value, std::uint32_t* locale) {
    // "0x" alone is refused because of the size check, so at least one character must follow the
    // prefix; "0X" is accepted as well.
    if (value.size() <= 2 || value[0] != u'0' || (value[1] != u'x' && value[1] != u'X'))
        return false;
    bool ok = false;
    // Base-16 parsing of what follows the prefix fails on a non-hex character or on a number too
    // big for 32 bits. On failure *locale is left as it was and false is returned.
    const uint number = value.mid(2).toUInt(&ok, 16);
    if (ok) *locale = number;
    return ok;
}

// Stores the locale unchanged and the name cut to kNameLength characters; each call adds exactly
// one entry, so callers keep entry positions aligned with stream positions.
void Append(QList<TStreamNameEntry>* names, std::uint32_t locale, const QString& name) {
    TStreamNameEntry entry;
    entry.Locale = locale;
    entry.Name = name.left(kNameLength);
    names->append(entry);
}

} // namespace

// A code with no row gives "Unknown (" plus the code as passed, not lowercased. Terminology codes
// such as deu do have rows, and their row names already read "Unknown deu".
QString LanguageNameFromCode(const QString& code) {
    if (const TISO5392LANG* row = FindCode(code)) return QString::fromUtf8(row->Name);
    return QStringLiteral("Unknown (%1)").arg(code);
}

// Gives 0 both for a code with no row and for a row whose locale is 0, so callers cannot tell
// these two cases apart.
std::uint32_t LocaleFromLanguageCode(const QString& code) {
    const TISO5392LANG* row = FindCode(code);
    return row ? row->Locale : 0;
}

QString LocaleLanguageName(std::uint32_t locale) {
    // Only the low ten bits are compared with the table. For example, 0x0407 & 0x3FF = 0x07, which
    // matches the ger row, so any higher bits in a full locale id do not prevent a match.
    const std::uint32_t primary = locale & 0x3FF;
    // A zero locale, or one whose low ten bits are all zero, has no language. The empty result is
    // what callers test for when they fall back to another name.
    if (primary == 0) return {};
    // Several codes share a language id (grc and gre): a living language (one with a two-letter
    // code) that Qt knows names it, else the table's first row.
    const TISO5392LANG* first = nullptr;
    // Scans every row carrying this id. The first such row is kept as the fallback, and the first
    // row that Qt maps to a language with a two-letter code ends the search with Qt's English
    // name, which may read differently from the table's name.
    for (const TISO5392LANG& row : ISO5392Languages) {
        if (row.Locale != primary) continue;
        if (!first) first = &row;
        const QLocale::Language language =
            QLocale::codeToLanguage(QString::fromLatin1(row.Code), QLocale::ISO639Part2B);
        // AnyLanguage means Qt does not know the three-letter code, and C is Qt's neutral locale.
        // An empty two-letter code marks a language without a living code; all three cases fall
        // through to the next row.
        if (language != QLocale::AnyLanguage && language != QLocale::C &&
            !QLocale::languageToCode(language, QLocale::ISO639Part1).isEmpty())
            return QLocale::languageToString(language);
    }
    // No row has this id: empty, which LocaleLanguageName's callers treat like locale 0.
    return first ? QString::fromUtf8(first->Name) : QString();
}

// Takes the system locale's language as a three-letter bibliographic code and looks it up in the
// table. The result is 0 when Qt has no such code or the matching row carries no locale id.
std::uint32_t ThreadLocaleLanguage() {
    const QString code =
        QLocale::languageToCode(QLocale::system().language(), QLocale::ISO639Part2B);
    return LocaleFromLanguageCode(code);
}

// A missing or unreadable file gives the default. Otherwise the whole file is read as UTF-8, split
// on newlines and each line trimmed, which also removes a trailing carriage return. A section
// header matches when the text between "[" and the first "]" equals section, ignoring case and
// surrounding blanks. Keys before any header are never found. Lines starting with ";" are skipped,
// as are lines with no "=" or nothing before it. The first matching key wins, so a later duplicate
// is ignored.
QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue,
                      const QString& file) {
    QFile ini(file);
    if (!ini.open(QIODevice::ReadOnly)) return defaultValue.left(kIniValueLength);
    const QString text = QString::fromUtf8(ini.readAll());
    bool inSection = false;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            // A header without a closing bracket, such as "[MSS", leaves every following line
            // outside any section until the next valid header. A repeated section name re-enters
            // that section.
            inSection = end > 0 &&
                        line.mid(1, end - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || line.startsWith(u';')) continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0) continue;
        if (line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) != 0) continue;
        // Only the first "=" splits the line, so "A=b=c" gives key "A" and value "b=c".
        QString value = line.mid(equals + 1).trimmed();
        // One pair of matching outer quotes is removed: 'abc' becomes abc, but "abc' and a lone
        // quote are kept as written.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value.left(kIniValueLength);
    }
    return defaultValue.left(kIniValueLength);
}

int ReadIniInteger(const QString& section, const QString& key, int defaultValue,
                   const QString& file) {
    // A private marker tells a missing key from an empty one.
    const QString missing = QStringLiteral("\x01");
    // The marker is the default passed down, so only a key absent from the file returns
    // defaultValue. A key present with an empty value takes the parsing path below and gives 0.
    const QString value = ReadIniString(section, key, missing, file);
    if (value == missing) return defaultValue;
    qsizetype end = 0;
    // Takes an optional sign and then the leading run of digits: "12abc" gives 12. "abc", "-" and
    // an empty value give an empty or sign-only prefix, toInt fails, and the result is 0, not the
    // default.
    if (end < value.size() && (value[end] == u'-' || value[end] == u'+')) ++end;
    while (end < value.size() && value[end].isDigit()) ++end;
    bool ok = false;
    // A digit run too large for an int also fails in toInt and yields 0. So do digits that isDigit
    // accepts but toInt does not read.
    const int number = value.left(end).toInt(&ok);
    return ok ? number : 0;
}

// Replaces the last extension of the file-name part only, so dots in folder names are ignored:
// "/m/a.b/film.mkv" gives "/m/a.b/film.mss". A name without a dot, or whose only dot is its first
// character, keeps the whole path and gets ".mss" appended: "/m/film" gives "/m/film.mss".
QString MssFileName(const QString& mediaFile) {
    const QFileInfo info(mediaFile);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // The folder part's length is the full path minus the file name, so stem keeps the folder
    // exactly as it was spelled in mediaFile.
    const qsizetype folderLength = mediaFile.size() - name.size();
    const QString stem = dot > 0 ? mediaFile.left(folderLength + dot) : mediaFile;
    return stem + QStringLiteral(".mss");
}

void CollectStreamSelectNames(IAMStreamSelect& streams, QList<TStreamNameEntry>* names) {
    DWORD count = 0;
    // If Count fails nothing is appended. A splitter that offers no streams also leaves the list
    // unchanged.
    if (FAILED(streams.Count(&count))) return;
    for (DWORD i = 0; i < count; ++i) {
        LCID locale = 0;
        DWORD group = 0;
        QString own;
        // Streams whose Info does not answer S_OK are skipped without an entry, so the list then
        // holds fewer entries than Count reported.
        if (streams.Info(long(i), nullptr, nullptr, &locale, &group, &own) != S_OK) continue;
        // Only group 1 streams are named, in the order the splitter lists them, so entry i belongs
        // to the i-th group-1 stream.
        if (group != 1) continue;
        // A locale that LocaleLanguageName can name wins over the splitter's own text. A zero
        // locale or an unnameable one falls back to that text.
        QString name = locale != 0 ? LocaleLanguageName(locale) : QString();
        if (name.isEmpty()) {
            // Some splitters name a stream "Ton: " and its language.
            name = own.contains(QStringLiteral("Ton: ")) ? own.mid(5) : own;
        }
        // Every group-1 stream that answered Info gets an entry, so a stream without a name does
        // not shift later entries.
        if (name.isEmpty()) name = QStringLiteral("Unknown Language");
        Append(names, locale, name);
    }
}

bool CollectMssNames(const QString& mediaFile, std::uint32_t threadLanguage,
                     QList<TStreamNameEntry>* names, int* defaultStream) {
    const QString file = MssFileName(mediaFile);
    // False, with neither names nor defaultStream changed, when there is no media file name or no
    // ".mss" file beside it.
    if (mediaFile.isEmpty() || !QFileInfo(file).isFile()) return false;
    const QString section = QStringLiteral("MSS");
    // Audio_def picks the default stream. A positive n selects stream n - 1 (Audio_def=2 selects
    // index 1), 0 asks for a match with the thread language below, and a missing key (-1) or a
    // negative value leaves defaultStream as it was.
    const int chosen = ReadIniInteger(section, QStringLiteral("Audio_def"), -1, file);
    if (chosen > 0) *defaultStream = chosen - 1;
    // Reads Audio_1, Audio_2 and so on, and stops at the first key that is missing or empty, so a
    // gap ends the list and later keys are never read. Each key costs one full read of the file.
    for (int i = 1;; ++i) {
        const QString value = ReadIniString(section, QStringLiteral("Audio_%1").arg(i), {}, file);
        if (value.isEmpty()) break;
        std::uint32_t locale = 0;
        // A value spelled as "0x" plus hex digits is taken as a locale; any other text is used as
        // the name itself.
        if (HexLocale(value, &locale)) {
            const QString language = LocaleLanguageName(locale);
            // A locale without a known language keeps its text as the name.
            Append(names, locale, language.isEmpty() ? value : language);
            // Only when Audio_def is 0: the low byte of threadLanguage must equal the whole
            // spelled locale. For example, a thread language of 0x07 matches Audio_2=0x07 and sets
            // defaultStream to 1, but not Audio_2=0x407. The loop goes on after a match, so the
            // last matching stream wins.
            if (chosen == 0 && (threadLanguage & 0xFF) == locale) *defaultStream = i - 1;
        } else {
            // Plain-text names carry locale 0, which the stream menus treat as having no locale.
            Append(names, 0, value);
        }
    }
    // True whenever the file exists, even when it holds no Audio_ keys and no entry was appended.
    return true;
}
