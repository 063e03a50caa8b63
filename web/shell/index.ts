// The web shell: bootstrap, router and layout, settings, theme, platform detection and the UI kit.
export * from "./settings";
export {
  currentDeviceKind,
  DESKTOP_BRIDGE_PROPERTY,
  FeatureFlags,
  isDesktopShell,
  isMobileWeb,
  type DeviceKind,
} from "./platform/device";
export {
  DARK_SCHEME_QUERY,
  resolveTheme,
  THEME_STORAGE_KEY,
  ThemeStore,
  useThemeClass,
  useThemeStore,
  type Theme,
  type ThemeState,
} from "./platform/theme";
export { persistedStorage } from "./persisted-storage";
export * from "./ui";
export {
  HISTORY_NAV_ITEM,
  hidesNewDocumentButton,
  isNavItemActive,
  MAIN_NAV_ITEMS,
  MOBILE_TAB_ITEMS,
  pageTitleFor,
  REMOTE_NAV_ITEM,
  ROUTE_TITLE_ITEMS,
  SETTINGS_NAV_ITEM,
  type NavItem,
} from "./router/navigation";
export {
  useDictationCommands,
  type DictationCommands,
  type LayoutCommands,
  type SwitchModeSource,
} from "./router/commands";
export { REDUCED_MOTION_QUERY, useMediaQuery } from "./router/useMediaQuery";
export { collectErrorMessages, logViewError, redactStack } from "./bootstrap/errors";
export { isSecondaryView, startupView, viewFromQuery, type WindowView } from "./bootstrap/view";
