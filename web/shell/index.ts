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
  useThemeClass,
  useThemeStore,
  type Theme,
  type ThemeState,
} from "./platform/theme";
export { persistedStorage } from "./persisted-storage";
export * from "./ui";
