export type FeedbackType = "suggestion" | "bug" | "question";

export interface FeedbackTypeEntry {
  type: FeedbackType;
  label: string;
  hint: string;
}

/** The kinds of the settings pane, in their order. */
export const FEEDBACK_TYPES: readonly FeedbackTypeEntry[] = [
  {
    type: "suggestion",
    label: "Proposer une amélioration",
    hint: "Une idée pour le quotidien au cabinet",
  },
  { type: "bug", label: "Signaler un bug", hint: "Quelque chose ne fonctionne pas" },
  { type: "question", label: "Poser une question", hint: "Besoin d’aide sur un réglage" },
];

export interface FeedbackTypeCard extends FeedbackTypeEntry {
  icon: string;
  /** Text colour of the icon. */
  accent: string;
}

/** The kinds of the dialog, in their order. */
export const FEEDBACK_TYPE_CARDS: readonly FeedbackTypeCard[] = [
  {
    type: "suggestion",
    label: "Proposer une amélioration",
    hint: "Partagez vos idées pour améliorer Orvane",
    icon: "fa-duotone fa-solid fa-lightbulb",
    accent: "text-warning",
  },
  {
    type: "bug",
    label: "Signaler un bug",
    hint: "Quelque chose ne fonctionne pas correctement",
    icon: "fa-duotone fa-solid fa-bug",
    accent: "text-destructive",
  },
  {
    type: "question",
    label: "Poser une question",
    hint: "Besoin d'aide ou d'informations",
    icon: "fa-duotone fa-solid fa-question",
    accent: "text-primary",
  },
];

/** The dialog's message field per kind. */
export const FEEDBACK_FIELD_TEXTS: Record<FeedbackType, { label: string; placeholder: string }> = {
  bug: {
    label: "Que faisiez-vous lorsque le problème est survenu ?",
    placeholder: "Ex. : je dictais un compte rendu quand…",
  },
  suggestion: { label: "Décrivez votre idée", placeholder: "Ex. : il serait utile de pouvoir…" },
  question: { label: "Quelle est votre question ?", placeholder: "Ex. : comment puis-je…" },
};

export const FEEDBACK_TEXTS = {
  sendFailed: (status: number) => `Échec de l'envoi du rapport (HTTP ${status})`,
  button: "Donner mon avis",
  buttonTooltip: "Un retour à nous faire ?",
  chooseTitle: "Votre avis compte !",
  chooseDescription: "Que souhaitez-vous faire ?",
  back: "Retour",
  formDescription: "Votre message est transmis directement au fondateur.",
  cancel: "Annuler",
  sendToFounder: "Envoyer au fondateur",
  sending: "Envoi…",
  thanksTitle: "Merci pour votre retour",
  thanksDescription: "Votre message a bien été transmis au fondateur.",
  failureTitle: "Envoi impossible",
  failureSignIn: "Connectez-vous pour transmettre votre message au fondateur.",
  failureRetry: "Le message n'a pas pu être envoyé. Réessayez dans un instant.",
  paneFailureBody:
    "Réseau indisponible. Vérifiez la connexion du poste, puis réessayez. Votre message n’a pas été perdu.",
  paneIntroMobile: "Un bug, une idée ou une question : l’équipe Vantrel lit chaque message.",
  paneIntro:
    "Un retour arrive à l’équipe Vantrel. Indiquez le type, puis décrivez le contexte (poste, version, ce que vous attendiez). Pas de données patient.",
  paneTypeGroup: "Type de retour",
  paneMessageMobile: "Votre message",
  paneMessage: "Message",
  panePlaceholder:
    "Décrivez le contexte (poste, version, ce que vous attendiez). Pas de données patient.",
  paneSend: "Envoyer",
  paneRetry: "Réessayer",
  paneOkTitle: "Retour envoyé",
  paneOkText: (email: string | null) =>
    "Merci" +
    (email
      ? `. L’équipe Vantrel a bien reçu votre message. Nous vous recontacterons sur ${email} si besoin.`
      : ". L’équipe Vantrel a bien reçu votre message."),
  paneBackToSettings: "Retour aux paramètres",
  paneClose: "Fermer",
} as const;
