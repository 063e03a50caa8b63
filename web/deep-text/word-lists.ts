// The words that make a dictated text an edit instruction, as written after normalisation
// (lower case, accents removed, one space between words, ASCII apostrophe). Entries are read as
// regular-expression sources; only the noun lists use alternatives.

export const FILLER_WORDS: readonly string[] = [
  "euh",
  "heu",
  "hum",
  "hm",
  "bah",
  "ben",
  "bon",
  "ok",
  "okay",
  "alors",
  "donc",
  "voila",
  "enfin",
  "attend",
  "attends",
  "merci",
  "stp",
  "svp",
  "s'il te plait",
  "s'il vous plait",
];

export const EDIT_VERBS: readonly string[] = [
  "modifie",
  "modifier",
  "corrige",
  "corriger",
  "remplace",
  "remplacer",
  "supprime",
  "supprimer",
  "enleve",
  "enlever",
  "retire",
  "retirer",
  "efface",
  "effacer",
  "reformule",
  "reformuler",
  "reecris",
  "reecrire",
  "actualise",
  "actualiser",
];

export const CHANGE_VERBS: readonly string[] = ["change", "changer"];
export const PUT_VERBS: readonly string[] = ["met", "mets", "mettre"];
export const REPLACE_VERBS: readonly string[] = [
  "remplace",
  "remplacer",
  ...CHANGE_VERBS,
  ...PUT_VERBS,
];
export const REPLACE_LINKS: readonly string[] = ["par", "en", "avec", "au lieu"];
export const PREFERENCE_PHRASES: readonly string[] = ["au lieu de", "plutot que"];

export const ADD_VERBS: readonly string[] = ["ajoute", "ajouter"];
export const ADD_PLACES: readonly string[] = [
  "dans",
  "a la fin",
  "au debut",
  "apres",
  "avant",
  "au paragraphe",
  "a la phrase",
  "a la conclusion",
  "au motif",
  "a la partie",
  "a la section",
  "a la rubrique",
];

export const SECTION_LEADS: readonly string[] = ["dans", "pour", "sur"];
export const WRITE_VERBS: readonly string[] = [
  "met",
  "mets",
  "mettre",
  "indique",
  "indiquer",
  "dis",
  "dire",
  "ecris",
  "ecrire",
  "note",
  "noter",
  "precise",
  "preciser",
  "remplace",
  "remplacer",
];
export const PURPOSE_VERBS: readonly string[] = [
  "dire",
  "mettre",
  "indiquer",
  "ecrire",
  "noter",
  "preciser",
];

// Regular-expression sources: the allergy, history and treatment forms both noun lists share.
const MEDICAL_SECTIONS: readonly string[] = [
  "(?:le|les) (?:allergie|allergies)",
  "l'allergie",
  "(?:le|les) atcd",
  "(?:le|les) (?:antecedent|antecedents)",
  "le traitement",
];

export const SECTION_NOUNS: readonly string[] = [
  "la partie",
  "cette partie",
  "la section",
  "la rubrique",
  "le paragraphe",
  "la phrase",
  "le motif",
  "la conclusion",
  ...MEDICAL_SECTIONS,
];

export const TARGET_NOUNS: readonly string[] = [
  "la phrase",
  "cette phrase",
  "le paragraphe",
  "ce paragraphe",
  "le texte",
  "ce texte",
  "le passage",
  "ce passage",
  "l'examen",
  "cet examen",
  "le motif",
  "la conclusion",
  "le compte[- ]rendu",
  "le cr",
  "la ligne",
  "cette ligne",
  "la partie",
  "cette partie",
  "la section",
  "cette section",
  "la rubrique",
  "cette rubrique",
  "le bloc",
  "ce bloc",
  "le champ",
  "ce champ",
  "la zone",
  "cette zone",
  ...MEDICAL_SECTIONS,
  "la therapeutique",
  "l'histoire",
  "l'anamnese",
  "le resume",
  "le bilan",
];
