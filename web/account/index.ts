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
  userFromAccessToken,
  type AuthState,
  type AuthStoreState,
  type SessionUser,
} from "./authStore";
export {
  createAndStoreAnonymousSession,
  fetchProfile,
  refreshTokens,
  requestAnonymousSession,
  settleAuthAtStartup,
  upgradeTokenScope,
  type MeResponse,
  type Profile,
  type RefreshOutcome,
} from "./session";
export { connectPreferredWorkspace, readWorkspaceList, type Workspace } from "./workspaces";
export { useSessionBootstrap } from "./useSessionBootstrap";
export { bootstrapAccountStorage, type AccountBootstrapOptions } from "./bootstrap";
export {
  ANONYMOUS_SESSION_EXPIRED_TEXT,
  AUTH_REFRESH_UNAVAILABLE,
  SESSION_EXPIRED_TEXT,
} from "./texts";
