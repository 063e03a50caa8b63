import type { SettingsSurface } from "./panes";

type BySurface = Readonly<Record<SettingsSurface, string>>;

export const FRAME_TEXTS = {
  title: "Paramètres",
  navLabel: "Groupes de réglages",
  webNote: "Overlay, barre des tâches et mises à jour : application desktop.",
  close: "Fermer les paramètres",
  back: "Retour aux paramètres",
  productName: "Vantrel Orvane",
} as const;

export const MOBILE_VALUES = {
  light: "Clair",
  dark: "Sombre",
  system: "Système",
  soundsOn: "Activés",
  soundsOff: "Désactivés",
  microphoneChosen: "Sélectionné",
  microphoneDefault: "Par défaut",
  signedOut: "Non connecté",
} as const;

export const APPEARANCE_TEXTS = {
  intro: {
    web: "Choisissez l’apparence d’Orvane dans le navigateur, ou suivez le réglage de votre système.",
    mobile:
      "Choisissez l’apparence d’Orvane, ou suivez le réglage du téléphone. Le thème s’applique immédiatement.",
    desktop:
      "Choisissez l’apparence d’Orvane, ou suivez le réglage de votre système. Le thème s’applique immédiatement.",
  } satisfies BySurface,
  groupLabel: "Apparence",
  systemMobile:
    "Système suit le mode Clair / Sombre de Safari et d’iOS. Aucun enregistrement supplémentaire.",
  systemApplied: "Système — appliqué",
  applied: "Le thème s’applique immédiatement. Aucun enregistrement supplémentaire.",
  replayGuide: "Revoir le guide",
} as const;

export const LANGUAGE_TEXTS = {
  // The interface exists in French only: the choice is the dictations' language.
  intro: {
    web: "Langue de la reconnaissance vocale. L’interface reste en français.",
    mobile:
      "Langue de la reconnaissance vocale, sans recharger la page. L’interface reste en français.",
    desktop: "Langue de la reconnaissance vocale, sans redémarrage. L’interface reste en français.",
  } satisfies BySurface,
  footer: (label: string) => `${label} — appliqué aux prochaines dictées.`,
} as const;

export const SOUNDS_TEXTS = {
  intro: {
    mobile:
      "Un son discret au début et à la fin de la dictée, à la livraison du texte et en cas d’erreur. Le volume suit celui du téléphone.",
    other:
      "Un son discret au début et à la fin de la dictée, à la bascule de mode, à la livraison du texte et en cas d’erreur.",
  },
  soundsLabel: {
    desktop: "Activer les sons d’interface",
    mobile: "Sons d’interface",
    web: "Activer les sons",
  } satisfies BySurface,
  soundsHint: {
    desktop: "Défaut : activés. Le réglage s’applique immédiatement.",
    mobile: "Défaut : activés",
    web: "Les sons sont activés sur cet appareil.",
  } satisfies BySurface,
  ambientLabel: { mobile: "Consultation ambiante", other: "Notifications consultation ambiante" },
  ambientHint: {
    mobile: "Succès et erreurs de génération",
    other: "Succès (observation copiée) et erreurs de génération.",
  },
  systemTitle: "Son système pendant la dictée",
  systemText:
    "Coupe ou baisse la musique et les autres sons de l’ordinateur pendant que vous dictez, puis les restaure à la fin.",
} as const;
