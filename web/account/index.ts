export {
  apiBaseUrl,
  apiSocketBaseUrl,
  appEnv,
  hubBaseUrl,
  readEnvConfig,
  webAppBaseUrl,
  type EnvConfig,
} from "./env";
export {
  ApiError,
  apiErrorMessage,
  apiFetch,
  isAuthFailure,
  isInvalidTokenText,
  parseResponseBody,
  type ApiFetchOptions,
} from "./api";
export { isTokenExpiring, type AccessTokenClaims } from "./claims";
export {
  AuthStore,
  flagExpiredSessionAtLoad,
  useAuthStore,
  userDisplayName,
  userFromAccessToken,
  type AuthState,
  type AuthStoreState,
  type DisplayNameUser,
  type SessionUser,
} from "./auth-store";
export {
  createAndStoreAnonymousSession,
  ensureAnonymousSession,
  refreshAnonymousSession,
  requestAnonymousSession,
} from "./anonymous-session";
export { refreshTokens, upgradeTokenScope, type RefreshOutcome } from "./token-refresh";
export {
  fetchCurrentUser,
  fetchProfile,
  settleAuthAtStartup,
  type MeResponse,
  type Profile,
} from "./session";
export { connectPreferredWorkspace, readWorkspaceList, type Workspace } from "./workspaces";
export { useSessionBootstrap } from "./use-session-bootstrap";
export { bootstrapAccountStorage, type AccountBootstrapOptions } from "./bootstrap";
export {
  ANONYMOUS_SESSION_EXPIRED_TEXT,
  AUTH_REFRESH_UNAVAILABLE,
  SESSION_EXPIRED_TEXT,
} from "./texts";
export {
  anonymousStorageScope,
  currentStorageScope,
  onStorageScopeChange,
  storageScopeOf,
  UNASSIGNED_ANONYMOUS_SCOPE,
  type StorageScope,
  type StorageScopeListener,
} from "./storage-scope";
export {
  getScopedItem,
  registeredUserScopes,
  registerUserScope,
  removeScopedItem,
  scopedKey,
  setScopedItem,
  unregisterUserScope,
  USER_SCOPE_REGISTRY_KEY,
} from "./scoped-storage";
export {
  AUTH_RETURN_KEY,
  HUB_AUTH_TOKENS_EVENT,
  hubCallbackUrl,
  hubLoginUrl,
  isHubListenerPort,
  loopbackHubAuthUrl,
  onDesktopHubTokens,
  saveAuthReturnPath,
  startDesktopHubAuth,
  takeAuthReturnPath,
  type HubAuthPath,
  type HubAuthTokens,
} from "./hub-login";
export { useHubLogin, type HubLogin } from "./use-hub-login";
export { useHubStarter } from "./hub/hub-starter";
export { HistoryAuthPrompt, type HistoryAuthPromptProps } from "./hub/history-auth-prompt";
export {
  ProfileSettings,
  type ProfileSettingsProps,
  type ProfileSurface,
} from "./hub/profile-settings";
export {
  configureAccountStorage,
  type AccountDocumentStorage,
  type AccountLibraryStorage,
  type AccountStorageStores,
  type LegacyLibraryFile,
  type LibraryStash,
  type ScopedDocument,
} from "./scope-stores";
export {
  adoptAnonymousData,
  countScopeDrafts,
  isAnonymousScope,
  isUserScope,
  purgeScope,
  purgeStaleScopes,
  resetAccountMemory,
  restoreScope,
  serializeStorageTask,
} from "./scope-data";
export { attachLegacyStash, quarantineLegacyData } from "./legacy-data";
export { logoutKeepingDrafts } from "./logout";
export { LegacyDraftsRecovery } from "./legacy-drafts-recovery";
