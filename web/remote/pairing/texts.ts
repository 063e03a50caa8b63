/** The pairing views' words. */
export const PAIRING_TEXTS = {
  listTitle: "Machines du compte",
  online: "En ligne",
  offline: "Hors ligne",
  pair: "Appareiller",
  listNote:
    "Un nombre s’affichera sur le Mac. Vous choisirez le même parmi trois propositions ici.",
  unknownMachineTitle: "Machine introuvable",
  unknownMachineText: "Cette machine n’est plus annoncée sur le compte.",
  unavailableTitle: "Appareillage indisponible",
  unavailableText: "Le nombre n’a pas pu être envoyé au Mac. Réessayez.",
  emptyTitle: "Aucune machine sur ce compte",
  emptyText:
    "Ouvrez Vantrel Orvane sur votre Mac, connectée au même compte Hub. L’appareillage n’est jamais automatique.",
  lookAt: (machine: string) =>
    `Regardez l’écran de ${machine}, puis tapez le nombre correspondant.`,
  validFor: "Valable encore",
  optionWrong: (n: number) => `Nombre ${n}, incorrect`,
  oneShown: "Un seul de ces nombres est affiché sur le Mac.",
  retry: "Réessayer",
  cancel: "Annuler",
  expired: "Le code a expiré. Relancez l’appareillage.",
  wrong: (n: number, machine: string) =>
    `${n} n’est pas le nombre affiché sur ${machine}. Réessayez.`,
  pairedWith: (machine: string) => `Appareillé avec ${machine}`,
  successText:
    "Ce téléphone est le micro. Le texte sera collé dans Word, au premier plan sur le Mac — pas dans un document Orvane ici.",
  continue: "Continuer",
  unpair: "Désappareiller",
  offlineText:
    "Orvane n’est plus joignable sur cet ordinateur. Dictée et Assistant sont indisponibles tant que le poste n’est pas rallumé et connecté au même compte.",
  pairedForReaders: (machine: string) =>
    `Appareillé avec ${machine}. Le micro est celui du téléphone. Le Mac affiche l’overlay ou le document selon le focus.`,
  pairedSubtitle: "Micro téléphone · overlay Mac",
  dialogTitle: "Appareillage téléphone",
  dialogHeading: "Tapez ce nombre sur le téléphone",
  dialogAsks: (machine: string) => `Un téléphone demande à s’appareiller à ${machine}.`,
  expiresIn: "Expire dans",
  refuse: "Refuser",
} as const;
