import type { AccountStore, LoginSessionRow, UserRow } from "../accounts/store.js";
import type { ServiceConfig } from "../config.js";
import { ERROR_TEXTS, HttpError, invalidToken } from "../http/errors.js";
import type { Principal } from "./principal.js";
import type { TokenService } from "./tokens.js";

export interface TokenPair {
  access_token: string;
  refresh_token: string;
  token_type: "bearer";
  expires_in: number;
}

/** Issues and checks the credentials of signed-in users and anonymous sessions. */
export class SessionService {
  constructor(
    private readonly tokens: TokenService,
    private readonly accounts: AccountStore,
    private readonly config: ServiceConfig,
  ) {}

  /** Opens a login session for the user and gives its first token pair. */
  signIn(user: UserRow, workspaceId: string | null, scope: string | null, accessTtlS?: number) {
    const sessionId = this.accounts.openLoginSession(user.id, workspaceId, scope);
    const session = this.accounts.loginSession(sessionId)!;
    return this.pairFor(user, session, accessTtlS);
  }

  /** Spends a refresh token for a new pair of the same login session. */
  refresh(refreshToken: string): TokenPair {
    const verified = this.tokens.verifyRefresh(refreshToken);
    if (!verified.ok) throw invalidToken(verified.expired);
    const use = this.accounts.useRefreshToken(
      verified.claims.jti,
      verified.claims.sid,
      this.config.refreshReuseGraceS * 1000,
    );
    if (!use.ok) throw invalidToken(use.reason === "expired");
    const user = this.accounts.userById(use.session.user_id);
    if (!user) throw invalidToken();
    return this.pairFor(user, use.session);
  }

  /** A new access token of the caller's login session, after a change of its scope or workspace. */
  accessTokenFor(principal: Extract<Principal, { kind: "user" }>): string {
    const session = this.accounts.loginSession(principal.loginSessionId);
    const user = this.accounts.userById(principal.userId);
    if (!session || !user || session.revoked_at !== null) throw invalidToken();
    return this.issueAccess(user, session);
  }

  private pairFor(user: UserRow, session: LoginSessionRow, accessTtlS?: number): TokenPair {
    const jti = this.accounts.addRefreshToken(session.id, this.config.refreshTokenTtlS);
    const ttl = accessTtlS ?? this.config.accessTokenTtlS;
    return {
      access_token: this.issueAccess(user, session, ttl),
      refresh_token: this.tokens.issueRefresh(
        user.id,
        session.id,
        jti,
        this.config.refreshTokenTtlS,
      ),
      token_type: "bearer",
      expires_in: ttl,
    };
  }

  private issueAccess(user: UserRow, session: LoginSessionRow, ttlS = this.config.accessTokenTtlS) {
    return this.tokens.issueAccess(
      {
        uid: user.id,
        sub: user.email,
        pid: user.professional_id,
        wid: session.workspace_id,
        scope: session.scope ?? undefined,
        sid: session.id,
      },
      ttlS,
    );
  }

  /** The signed-in caller of an access token; signature, type, expiry and session are checked. */
  userFromAccessToken(token: string): Extract<Principal, { kind: "user" }> {
    const verified = this.tokens.verifyAccess(token);
    if (!verified.ok) throw invalidToken(verified.expired);
    const { claims } = verified;
    const session = this.accounts.loginSession(claims.sid);
    const user = this.accounts.userById(claims.uid);
    if (!session || session.revoked_at !== null || !user || session.user_id !== user.id) {
      throw invalidToken();
    }
    return {
      kind: "user",
      userId: user.id,
      email: user.email,
      professionalId: user.professional_id,
      workspaceId: typeof claims.wid === "string" ? claims.wid : null,
      scope: typeof claims.scope === "string" ? claims.scope : null,
      loginSessionId: session.id,
    };
  }

  anonymous(anonId: string): Extract<Principal, { kind: "anonymous" }> {
    if (!this.accounts.touchAnonymousSession(anonId, this.config.anonymousSessionTtlS)) {
      throw HttpError.of(401, "ANONYMOUS_SESSION_INVALID");
    }
    return { kind: "anonymous", anonId };
  }

  /**
   * The caller of a request. An access token, when given, must be valid even if an anonymous id
   * comes with it: a bad token is never silently downgraded to the anonymous session.
   */
  resolve(mode: "user" | "any", bearer: string | undefined, anonId: string | undefined): Principal {
    if (bearer !== undefined) return this.userFromAccessToken(bearer);
    if (anonId) {
      const principal = this.anonymous(anonId);
      if (mode === "any") return principal;
      // A valid anonymous session is no token problem: a 401 would make the client drop it.
      throw HttpError.of(403, "ACCOUNT_REQUIRED");
    }
    throw new HttpError(401, "INVALID_TOKEN", ERROR_TEXTS.AUTH_REQUIRED);
  }
}

/** The signed-in caller of an `auth: "user"` route, which the request handler has resolved. */
export function userOf(principal: Principal | null): Extract<Principal, { kind: "user" }> {
  if (principal?.kind !== "user") throw HttpError.of(401, "AUTH_REQUIRED");
  return principal;
}

/** The caller of an `auth: "any"` route: a user or an anonymous session. */
export function callerOf(principal: Principal | null): Principal {
  if (!principal) throw HttpError.of(401, "AUTH_REQUIRED");
  return principal;
}

/** The token of an "Authorization: Bearer" header; undefined without the header. */
export function bearerOf(header: string | undefined): string | undefined {
  if (header === undefined) return undefined;
  const m = /^Bearer\s+(\S+)\s*$/i.exec(header);
  if (!m) throw invalidToken();
  return m[1];
}
