export const DICTIONARY_UNAVAILABLE_TEXT =
  "Le dictionnaire est momentanément indisponible. Réessayez dans un instant.";

export const DICTIONARY_TEXTS = {
  sections: "Sections du dictionnaire",
  correctionsTab: "Corrections",
  vocabularyTab: "Vocabulaire",
  loading: "Chargement…",
  retry: "Réessayer",
  accountRequired:
    "Le dictionnaire est enregistré sur votre compte : connectez-vous pour le retrouver sur tous vos appareils.",
  signIn: "Connexion",
  clearSearch: "Effacer la recherche",
  add: "Ajouter",
  edit: "Modifier",
  save: "Enregistrer",
  cancel: "Annuler",
  remove: "Supprimer",
  errorTitle: "Erreur",
  addFailed: "Ajout impossible",
  saveFailed: "Enregistrement impossible",
  removeFailed: "Suppression impossible",
  corrections: {
    loadFailed: "Échec du chargement des corrections",
    intro:
      "Une orthographe à éviter, remplacée automatiquement par l'orthographe préférée pendant la dictée.",
    search: "Rechercher une correction…",
    searchLabel: "Rechercher une correction",
    emptyTitle: "Aucune correction pour l'instant",
    emptyText:
      "Une correction associe une orthographe mal reconnue à l'orthographe que vous préférez : elle est remplacée automatiquement à chaque dictée.",
    exampleWrong: "épistique",
    exampleCorrect: "épileptique",
    noMatch: (query: string) => `Aucune correction ne correspond à « ${query} ».`,
    auto: "Ajouté automatiquement",
    removeTitle: "Supprimer la correction ?",
    removeText: (wrong: string, correct: string) =>
      `« ${wrong} → ${correct} » sera définitivement supprimée.`,
    added: { title: "Ajoutée", description: "Correction ajoutée au dictionnaire" },
    updated: { title: "Enregistrée", description: "Correction mise à jour" },
    removed: { title: "Supprimée", description: "Correction supprimée" },
    wrongForm: "Orthographe à éviter",
    correctForm: "Orthographe préférée",
  },
  badge: {
    learning: "En apprentissage",
    hint: "Apprise automatiquement par observation : s'activera après avoir été rencontrée une nouvelle fois pendant la dictée.",
  },
  vocabulary: {
    loadFailed: "Échec du chargement du vocabulaire",
    intro: "Noms propres, sigles, termes métier… reconnus tels quels par la dictée dès leur ajout.",
    search: "Rechercher un terme…",
    searchLabel: "Rechercher un terme",
    emptyTitle: "Aucun terme pour l'instant",
    emptyText:
      "Un terme libre est reconnu tel quel par la dictée : nom de médicament, nom propre, sigle métier… utile pour les mots que l'orthographe standard ne connaît pas.",
    examples: ["Kardégic", "Dr Martin", "HbA1c"],
    noMatch: (query: string) => `Aucun terme ne correspond à « ${query} ».`,
    removeTitle: "Supprimer le terme ?",
    removeText: (term: string) => `« ${term} » sera définitivement supprimé.`,
    added: { title: "Ajouté", description: "Terme ajouté au dictionnaire" },
    updated: { title: "Enregistré", description: "Terme mis à jour" },
    removed: { title: "Supprimé", description: "Terme supprimé" },
    placeholder: "Ajouter un terme (nom propre, sigle…)",
    label: "Nouveau terme",
  },
} as const;
