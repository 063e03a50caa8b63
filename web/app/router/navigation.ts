export interface NavItem {
  /** An in-app path. */
  path: string;
  label: string;
  /** Icon-font classes for `Icon`. */
  icon: string;
}

const home = (): NavItem => ({ path: "/", label: "Accueil", icon: "fa-duotone fa-solid fa-house" });
const documents = (): NavItem => ({
  path: "/documents",
  label: "Documents",
  icon: "fa-duotone fa-solid fa-folder-open",
});

export const SETTINGS_NAV_ITEM: NavItem = {
  path: "/settings",
  label: "Paramètres",
  icon: "fa-duotone fa-solid fa-gear",
};
export const REMOTE_NAV_ITEM: NavItem = {
  path: "/remote",
  label: "Télécommande",
  icon: "fa-duotone fa-solid fa-tower-broadcast",
};
export const HISTORY_NAV_ITEM: NavItem = {
  path: "/history",
  label: "Historique",
  icon: "fa-duotone fa-solid fa-clock-rotate-left",
};

/** The sidebar's list. */
export const MAIN_NAV_ITEMS: readonly NavItem[] = [
  home(),
  documents(),
  { path: "/dictionary", label: "Dictionnaire", icon: "fa-duotone fa-solid fa-book-open" },
  { path: "/shortcuts", label: "Raccourcis texte", icon: "fa-duotone fa-solid fa-rabbit" },
  { path: "/templates", label: "Modèles", icon: "fa-duotone fa-solid fa-file-lines" },
];

/** The phone's tab bar. */
export const MOBILE_TAB_ITEMS: readonly NavItem[] = [
  home(),
  documents(),
  REMOTE_NAV_ITEM,
  SETTINGS_NAV_ITEM,
];

/** Searched in this order for a page's title. */
export const ROUTE_TITLE_ITEMS: readonly NavItem[] = [
  ...MAIN_NAV_ITEMS,
  HISTORY_NAV_ITEM,
  SETTINGS_NAV_ITEM,
  REMOTE_NAV_ITEM,
];

export function isNavItemActive(item: NavItem, path: string): boolean {
  if (item.path === "/") return path === "/";
  return path === item.path || path.startsWith(`${item.path}/`);
}

const DOCUMENT_PATH = /^\/documents\/[^/]+$/;

export function pageTitleFor(path: string): { title: string; icon: string } {
  if (DOCUMENT_PATH.test(path)) {
    return { title: "Document", icon: "fa-duotone fa-solid fa-folder-open" };
  }
  const item = ROUTE_TITLE_ITEMS.find((i) => isNavItemActive(i, path)) ?? MAIN_NAV_ITEMS[0]!;
  return { title: item.label, icon: item.icon };
}

/** The phone header has no new-document button on these pages. */
export function hidesNewDocumentButton(path: string): boolean {
  return path === "/settings" || path === "/remote" || path.startsWith("/remote/");
}

/** A record or document page, which the phone layout shows without header and tab bar. */
export function isPhoneDetailPath(path: string): boolean {
  return DOCUMENT_PATH.test(path) || /^\/history\/[^/]+$/.test(path);
}
