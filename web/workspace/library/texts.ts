// The French texts of the templates and text-shortcuts pages.

export const TEMPLATE_LIMITS = { name: 200, description: 1_000, aiInstructions: 5_000 } as const;
export const SHORTCUT_TRIGGER_LIMIT = 200;

export const COMMON_TEXTS = {
  loading: "Chargement…",
  retry: "Réessayer",
  newItem: "Nouveau",
  cancel: "Annuler",
  save: "Enregistrer",
  edit: "Modifier",
  remove: "Supprimer",
  errorTitle: "Erreur",
  savedTitle: "Enregistré",
  createdTitle: "Créé",
  removedTitle: "Supprimé",
  saveFailed: "Enregistrement impossible",
  removeFailed: "Suppression impossible",
  copiedTitle: "Copié",
  copyFailed: "Copie impossible",
} as const;

export const TEMPLATE_TEXTS = {
  title: "Modèles de compte rendu",
  subtitle: "Trames réutilisées par la dictée intelligente comme base de rédaction.",
  empty: "Aucun modèle pour l'instant.",
  emptyHint: "Créez-en un pour l'utiliser lors de vos dictées.",
  defaultBadge: "Défaut",
  contextHint: "Contexte agent",
  copy: "Copier (mise en forme conservée)",
  duplicate: "Dupliquer",
  copyPrefix: "Copie de ",
  duplicatedText: "Copie du modèle créée",
  duplicatedTitle: "Dupliqué",
  duplicateFailed: "Duplication impossible",
  copiedText: "Modèle copié (mise en forme conservée)",
  removeTitle: "Supprimer le modèle ?",
  removeText: (name: string) => `« ${name} » sera définitivement supprimé.`,
  removedText: "Modèle supprimé",
  updatedText: "Modèle mis à jour",
  createdText: "Modèle créé",
  formEdit: "Modifier le modèle",
  formNew: "Nouveau modèle",
  name: "Nom",
  namePlaceholder: "Ex. Consultation standard",
  type: "Type de document",
  context: "Contexte (agent IA)",
  contextPlaceholder: "Expliquez à l’agent IA quand il doit se servir de ce modèle",
  contextHelp: "Utilisé par l’Assistant de consultation pour choisir / appliquer le modèle.",
  content: "Contenu (trame)",
  contentPlaceholder: "Motif :\n\nAntécédents :\n\nExamen clinique :\n\nConclusion :",
  copyContent: "Copier",
  copyContentHint: "Copier la trame (mise en forme conservée)",
  aiInstructions: "Instructions IA (optionnel)",
  aiInstructionsPlaceholder:
    "Ex. Toujours conserver tous les antécédents. Terminer par une conclusion.",
} as const;

export const SHORTCUT_TEXTS = {
  title: "Raccourcis texte",
  subtitle:
    "Définissez un morceau d'examen clinique normal, une conclusion type, une formule de politesse… insérés automatiquement dès que vous dictez leur déclencheur.",
  searchPlaceholder: "Rechercher un déclencheur, un alias ou un texte…",
  searchLabel: "Rechercher un raccourci",
  empty: "Aucun raccourci pour l'instant",
  emptyHint:
    "Un raccourci associe un déclencheur court à un texte complet — examen normal, conclusion type, formule de politesse — inséré automatiquement dès que vous le dictez.",
  exampleTrigger: "« examen neuro normal »",
  exampleText: "Patient conscient, orienté. Pas de déficit sensitivo-moteur…",
  createFirst: "Créer mon premier raccourci",
  noMatch: (query: string) => `Aucun raccourci ne correspond à « ${query} ».`,
  clearSearch: "Effacer la recherche",
  removeTitle: "Supprimer le raccourci ?",
  removeText: (name: string) => `« ${name} » sera définitivement supprimé.`,
  removedText: "Raccourci supprimé",
  updatedText: "Raccourci mis à jour",
  createdText: "Raccourci créé",
  formEdit: "Modifier le raccourci",
  formNew: "Nouveau raccourci",
  trigger: "Déclencheur",
  triggerPlaceholder: "Ex. examen neurologique normal",
  aliases: "Autres déclencheurs (optionnel)",
  aliasesPlaceholder: "Séparés par des virgules : neuro ok, exam neuro",
  aliasesHelp: "Formulations alternatives reconnues par la dictée intelligente.",
  content: "Texte de remplacement",
  contentPlaceholder: "Patient conscient, orienté. Pas de déficit sensitivo-moteur…",
  triggerRequired: "Le déclencheur est requis.",
  triggerExists: "Ce déclencheur existe déjà.",
  contentRequired: "Le texte de remplacement est requis.",
} as const;

/** The failure's own text, else the page's. */
export function failureText(failure: unknown, fallback: string): string {
  return (failure instanceof Error && failure.message) || fallback;
}
