import type { MascotImage } from "../../assets";
import type { OnboardingStep } from "./steps";

export const GUIDE_TEXTS = {
  skip: "Passer",
  close: "Fermer le guide",
  back: "Retour",
  created: "Créé",
  templateCreated: "Modèle créé",
  shortcutCreated: "Raccourci créé",
  error: "Erreur",
  saveFailed: "Enregistrement impossible",
} as const;

export const RESTE_TEXTS = {
  kicker: "Pour plus tard",
  title: (left: number) =>
    left > 1 ? `Il vous reste ${left} réglages` : "Il vous reste 1 réglage",
  body: "Rien n’empêche de dicter maintenant.",
  hide: "Masquer cette carte",
  template: "Créer un modèle de document",
  shortcut: "Ajouter un raccourci texte",
  never: "Ne plus afficher",
} as const;

const CAPTION = "Tavrik, le renard mascotte de Vantrel,";

/** Each step's picture, its alternative text, and its heading and text where it has one. */
export const STEP_PAGES: Record<
  OnboardingStep,
  { image: MascotImage; alt: string; text?: string; kicker?: string }
> = {
  welcome: {
    image: "nuage",
    alt: `${CAPTION} vous salue depuis un nuage`,
    text: "Vous avez fait le bon choix ! Vantrel Orvane est une application d’intelligence artificielle pour médecin qui va vous permettre de gagner un temps précieux dans beaucoup de vos tâches. Je vous montre ?",
  },
  modes: { image: "invite", alt: `${CAPTION} présente les trois modes` },
  "mode-dictation": {
    image: "modeDictee",
    alt: "Tavrik dicte à son ordinateur",
    text: "Vous parlez, Orvane écrit mot pour mot. Idéal pour une note, un courrier ou un compte rendu que vous dictez déjà comme à une secrétaire.",
  },
  "mode-assistant": {
    image: "modeAssistant",
    alt: "Tavrik explique à son ordinateur",
    text: "Présentez le patient comme à un confrère ou à votre secrétaire. Orvane structure et rédige le compte rendu selon vos modèles.",
  },
  "mode-ambient": {
    image: "modeAmbiante",
    alt: "Tavrik en consultation avec un patient",
    text: "Lancez l’écoute et parlez avec votre patient. À la fin de la consult, le rapport est prêt — sans rien dicter après.",
  },
  anywhere: {
    image: "suivre",
    alt: "Tavrik vous montre les applications où Orvane colle le texte",
    text: "Dictez une fois : le texte se colle dans le champ où se trouve votre curseur.",
  },
  "edit-anywhere": {
    image: "suivre",
    alt: "Tavrik vous montre comment modifier un document déjà ouvert",
    text: "Dictez une correction : Orvane propose le diff, vous validez, le document se met à jour — sans copier-coller.",
  },
  voice: { image: "speechmike", alt: "Tavrik présente un micro-dictée Philips SpeechMike" },
  hds: { image: "guard", alt: "Tavrik en armure, bouclier médical, veille sur vos dictées" },
  setup: {
    image: "suivre",
    alt: "Tavrik vous invite à le suivre pour paramétrer vos modèles et raccourcis",
    text: "Rien n’est obligatoire — vous pourrez y revenir plus tard depuis le menu.",
  },
  keyboard: {
    image: "suivre",
    alt: "Tavrik vous invite à vérifier vos commandes clavier",
    text: "Ils marchent même quand Orvane est en arrière-plan. Cliquez sur un raccourci pour le modifier — vous pourrez aussi les changer plus tard dans Paramètres.",
  },
  ready: {
    image: "wink",
    alt: "Tavrik vous fait un clin d’œil et un pouce levé : c’est parti",
    kicker: "C’est parti",
    text: "Placez le curseur, lancez Orvane — et passez à votre prochaine consult. L’écriture, c’est pour lui.",
  },
};

export const MODE_CARDS: { image: MascotImage; alt: string; title: string; text: string }[] = [
  {
    image: "thumbDictee",
    alt: "Tavrik dicte à son ordinateur",
    title: "Mode dictée vocale",
    text: "Dictez, Orvane écrit mot pour mot, tout simplement.",
  },
  {
    image: "thumbAssistant",
    alt: "Tavrik explique à son ordinateur",
    title: "Mode Assistant IA",
    text: "Présentez des informations comme si vous parliez à votre secrétaire ou à un confrère, Orvane les structure et rédige un rapport structuré.",
  },
  {
    image: "thumbAmbiante",
    alt: "Tavrik en consultation avec un patient",
    title: "Mode Consultation ambiante",
    text: "Lancez l’écoute ambiante quand vous êtes avec votre patient, une fois terminé votre rapport est prêt.",
  },
];

export interface SamplePanel {
  title: string;
  note?: string;
  lines: { speaker?: string; heading?: string; text: string }[];
}

const DICTATED_SAMPLE =
  "« Patiente de 62 ans sous amlodipine 5 mg, consulte pour une douleur thoracique apparue ce matin au repos. »";

export const MODE_SAMPLES: Record<
  "mode-dictation" | "mode-assistant" | "mode-ambient",
  { input: SamplePanel; output: SamplePanel; chips: string[] }
> = {
  "mode-dictation": {
    input: { title: "Texte dicté", lines: [{ text: DICTATED_SAMPLE }] },
    output: {
      title: "Texte en sortie",
      note: "Identique — mot pour mot",
      lines: [{ text: DICTATED_SAMPLE }],
    },
    chips: [
      "Transcription ultra rapide, même pour des audios longs",
      "Très bonne reconnaissance des termes médicaux et noms de médicaments",
      "Vocabulaire personnalisable",
    ],
  },
  "mode-assistant": {
    input: {
      title: "Texte retranscrit",
      lines: [
        {
          text: "« Patient de 37 ans, douleur thoracique depuis hier soir, pas d’antécédent cardiovasculaire hormis un infarctus chez le père à 52 ans, auscultation cardiopulmonaire claire, je lui fais un ECG et une troponine. » …",
        },
      ],
    },
    output: {
      title: "Texte en sortie",
      lines: [
        { heading: "Motif", text: "Douleur thoracique depuis hier soir." },
        {
          heading: "Anamnèse",
          text: "Pas d’antécédent cardiovasculaire personnel. Père : infarctus à 52 ans.",
        },
        { heading: "Examen", text: "Auscultation cardiopulmonaire claire." },
        { text: "…" },
      ],
    },
    chips: [
      "Modèles de compte rendus personnalisables",
      "Raccourcis textes types personnalisables et adaptés par l’IA",
      "Modifications intelligentes d’un compte rendu existant",
    ],
  },
  "mode-ambient": {
    input: {
      title: "Texte dicté",
      lines: [
        { speaker: "Vous.", text: " Qu’est-ce qui vous amène ?" },
        { speaker: "Patient.", text: " J’ai mal à la poitrine depuis ce matin, ça serre." },
        { speaker: "Vous.", text: " Ça irradie quelque part ?" },
        { speaker: "Patient.", text: " Vers l’épaule gauche, surtout quand je marche." },
      ],
    },
    output: {
      title: "Texte en sortie",
      lines: [
        { heading: "Motif", text: "Douleur thoracique constrictive depuis ce matin." },
        { heading: "Caractéristiques", text: "Irradiation épaule gauche, majorée à la marche." },
        { heading: "Conduite à proposer", text: "Observation selon le modèle de la consultation." },
      ],
    },
    chips: [
      "Audios de conversation médecin patient conservés 24h seulement pour le support technique, définitivement supprimés ensuite",
      "Modèles personnalisés en fonction du type de consultation",
      "Compatible avec n’importe quel logiciel de téléconsultation",
    ],
  },
};

export interface InfoCard {
  icon: string;
  title: string;
  text: string;
  badge?: string;
}

export const VOICE_CARDS: InfoCard[] = [
  {
    icon: "fa-duotone fa-solid fa-laptop",
    title: "Micro du poste",
    badge: "Recommandé pour l’ambiante",
    text: "Si votre ordinateur dispose d’un microphone, vous pouvez vous en servir. C’est ce qui est recommandé pour la consultation ambiante.",
  },
  {
    icon: "fa-duotone fa-solid fa-microphone",
    title: "Philips SpeechMike",
    text: "Compatible avec votre micro Philips SpeechMike, si vous en disposez.",
  },
  {
    icon: "fa-duotone fa-solid fa-mobile",
    title: "Téléphone",
    text: "Connectez votre téléphone à l’application Vantrel Orvane avec le même compte utilisateur : dictez en temps réel et contrôlez votre ordinateur depuis votre téléphone.",
  },
];

export const HDS_CARDS: InfoCard[] = [
  {
    icon: "fa-duotone fa-solid fa-server",
    title: "Serveurs HDS certifiés en France",
    text: "Hébergement sur des serveurs certifiés HDS, en France.",
  },
  {
    icon: "fa-duotone fa-solid fa-microchip",
    title: "IA sur serveurs français",
    text: "Certifiée HDS, sans aucune rétention de données.",
  },
  {
    icon: "fa-duotone fa-solid fa-waveform-lines",
    title: "Reconnaissance vocale française",
    text: "Certifiée HDS, sans aucune rétention de données.",
  },
  {
    icon: "fa-duotone fa-solid fa-clock",
    title: "Audios de consultation",
    text: "Les audios de conversation médecin–patient sont conservés 24 h seulement, pour le support technique.",
  },
];

export const SETUP_TEXTS = {
  templates: "Modèles",
  templatesText: "Observation, courrier, certificat — plus vos consignes à l’IA.",
  createTemplate: "Créer un modèle",
  shortcuts: "Raccourcis texte",
  shortcutsText: "Un déclencheur dicté, et Orvane insère votre paragraphe type.",
  addShortcut: "Ajouter un raccourci",
} as const;

export const KEYBOARD_ROWS = [
  ["pushToTalk", "Push-to-talk (maintenir)"],
  ["toggleDictation", "Dictée continue (démarrer / arrêter)"],
  ["switchMode", "Basculer Dictée / Assistant"],
  ["toggleAmbient", "Consultation ambiante"],
] as const;

export const WEB_ANYWHERE_TEXTS = {
  lead: "Sur le web et le téléphone, Orvane transcrit ici, dans l’app. Pour que le texte s’écrive",
  cursor: "directement au curseur",
  middle: " — dans Word, votre DPI, un mail, n’importe quel logiciel — il faut l’",
  app: "application de bureau",
  end: " Vantrel Orvane.",
  download: "Télécharger l’application de bureau",
  downloadText: "Pour Linux — le texte s’écrit au curseur, dans n’importe quel logiciel.",
  meanwhile: "En attendant, vous pouvez continuer à dicter ici et copier le texte.",
} as const;

export const PASTE_DEMO = {
  sample:
    "Patient de 37 ans. Douleur thoracique depuis hier soir. Auscultation cardiopulmonaire claire.",
  tabsLabel: "Applications",
  launches: "lance la dictée même hors d’Orvane.",
  apps: ["Word", "Page web", "Logiciel métier", "E-mail"],
} as const;

export type PasteDemoApp = (typeof PASTE_DEMO.apps)[number];

/** The pictured applications of the demonstrations; names, people and addresses are made up. */
export const DEMO_WINDOWS = {
  word: {
    title: "Compte-rendu.docx — Word",
    tabs: ["Accueil", "Insertion", "Conception", "Révision"],
    page: "Observation",
  },
  browser: {
    address: "https://consultation.cabinet-exemple.fr/patients/4821/note",
    page: "Espace médecin",
    connected: "Connecté",
    field: "Note de consultation",
  },
  record: {
    title: "Dossier patient",
    office: "Cabinet",
    menu: ["Agenda", "Patients", "Courriers"],
    patient: {
      name: ["Nom", "Mme Claire Dumoulin"],
      age: ["Âge", "52 ans"],
      born: ["Née le", "14/03/1974"],
      socialSecurity: ["N° SS", "2 74 03 99 123 456 78"],
    },
    field: "Observation",
  },
  mail: {
    title: "Nouveau message",
    to: ["À", "secretariat@cabinet-exemple.fr"],
    subject: ["Objet", "Compte rendu — Mme Dumoulin"],
  },
} as const;

export const EDIT_DEMO = {
  recording: "Dictée en cours",
  dictated:
    "Le patient a comme traitement du ramipril 5 mg le matin, de l’atorvastatine 80 mg le soir, du KARDEGIC 75 à un sachet par jour.",
  confirm: "Confirmer la modification",
  kind: "Remplacement",
  context: "Traitements. ",
  removed: "Aucun traitement de fond renseigné.",
  added: "Ramipril 5 mg le matin. Atorvastatine 80 mg le soir. Kardegic 75 mg, un sachet par jour.",
  cancel: "Annuler",
  validate: "Valider",
  hint: "Ctrl+Entrée appliquer · Ctrl+. annuler · SpeechMike F1/F2 · ou dites « applique » / « annule »",
  sections: [
    ["Motif", "Douleur thoracique depuis hier soir."],
    ["Antécédents", "Infarctus chez le père à 52 ans."],
    ["Traitements", "Aucun traitement de fond renseigné."],
    ["Histoire de la maladie", "Douleur constrictive apparue au repos."],
    ["Examen", "Auscultation cardiopulmonaire claire."],
    ["Conduite", "ECG et troponine."],
  ],
} as const;

const KEY_NAMES: Record<string, string> = {
  ctrl: "Ctrl",
  control: "Ctrl",
  alt: "Alt",
  shift: "Maj",
  meta: "Super",
  cmd: "Super",
  command: "Super",
  space: "Espace",
  enter: "Entrée",
  escape: "Échap",
  backspace: "Retour",
  delete: "Suppr",
  tab: "Tab",
  arrowup: "↑",
  arrowdown: "↓",
  arrowleft: "←",
  arrowright: "→",
};

/** The key caps of a combination, in French. */
export function keyCapsOf(combo: string): string[] {
  return combo
    .split("+")
    .filter((part) => part !== "")
    .map((part) => KEY_NAMES[part.toLowerCase()] ?? part);
}
