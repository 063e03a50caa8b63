/** The login pages' texts. */
export const HUB_TEXTS = {
  tagline: "Dictée vocale médicale intelligente",
  signInViaHub: "Se connecter via Vantrel Hub",
  signInViaHubShort: "Se connecter via Hub",
  signIn: "Se connecter",
  createAccount: "Créer un compte",
  portalNote: "La connexion se fait via le portail Vantrel Hub sécurisé.",
  pending: "Connexion en cours...",
  slow: "La connexion prend plus de temps que prévu. Vos identifiants ont bien été acceptés : réessayez, ou continuez vers Orvane.",
  retry: "Réessayer",
  continue: "Continuer",
  desktopSuccessTitle: "Connexion réussie",
  desktopSuccessText:
    "Retour vers l'application Vantrel Orvane. Si rien ne s'ouvre, cliquez ci-dessous.",
  openApp: "Ouvrir Vantrel Orvane",
  desktopInvalid: "Callback desktop invalide. Réessayez depuis l'application Vantrel Orvane.",
  historyTitle: "Retrouvez vos dictées",
  historyText:
    "Créez un compte gratuit pour conserver l’historique de vos dictées et y accéder sur tous vos appareils.",
  loadingProfile: "Chargement du profil",
  hubAccount: "Compte Vantrel Hub",
  email: "E-mail",
  signOut: "Se déconnecter",
  anonymousTitle: {
    desktop: "Créez un compte pour synchroniser l’historique",
    web: "Session anonyme",
    mobile: "Créez un compte",
  },
  anonymousText: {
    desktop:
      "Sans compte, votre profil et votre historique restent sur cet ordinateur. La dictée fonctionne déjà.",
    web: "Sans compte, le profil et la synchronisation ne sont pas disponibles. La dictée fonctionne déjà.",
    mobile:
      "Sans compte, votre profil et votre historique restent sur ce téléphone. La dictée fonctionne déjà.",
  },
  startFailed: "Connexion impossible",
  inBrowserTitle: "Connexion dans votre navigateur",
  inBrowserText: (address: string) =>
    `La page de connexion s’ouvre dans votre navigateur. Si rien ne s’ouvre, copiez cette adresse dans un navigateur : ${address}`,
  copyAddress: "Copier l’adresse",
} as const;

/** Waiting this long for the scope and the workspace, the callback page offers a way on. */
export const HUB_AUTH_SLOW_MS = 10_000;
