import { ACCOUNT_MIGRATIONS } from "../accounts/store.js";
import type { Family } from "../context.js";
import { userOf } from "../auth/sessions.js";
import { HttpError } from "../http/errors.js";
import { bodyObject, requireText } from "../http/fields.js";

/** Scopes a token can be moved to; "orvane" is the one the dictation application works with. */
const KNOWN_SCOPES = ["orvane"];

/** Anonymous sessions, token refresh, scope upgrade and the profile. */
export const authFamily: Family = {
  name: "auth",
  migrations: ACCOUNT_MIGRATIONS,
  routes: ({ accounts, sessions }) => [
    {
      method: "POST",
      path: "/auth/sessions/anonymous",
      operation: "auth.anonymous",
      auth: "none",
      handle: () => {
        const session = accounts.createAnonymousSession();
        return {
          body: { anon_id: session.id, created_at: new Date(session.createdAt).toISOString() },
        };
      },
    },
    {
      method: "POST",
      path: "/auth/refresh-token",
      operation: "auth.refresh",
      auth: "none",
      handle: ({ body }) => ({
        body: sessions.refresh(requireText(bodyObject(body), "refresh_token")),
      }),
    },
    {
      method: "POST",
      path: "/auth/scope",
      operation: "auth.scope",
      auth: "user",
      handle: ({ body, principal: caller }) => {
        const principal = userOf(caller);
        const scope = requireText(bodyObject(body), "scope");
        if (!KNOWN_SCOPES.includes(scope)) throw HttpError.of(422, "UNKNOWN_SCOPE", scope);
        accounts.updateLoginSession(principal.loginSessionId, { scope });
        return { body: { token: sessions.accessTokenFor(principal) } };
      },
    },
    {
      method: "GET",
      path: "/auth/me",
      operation: "auth.me",
      auth: "user",
      handle: ({ principal }) => {
        const user = accounts.userById(userOf(principal).userId);
        if (!user) throw HttpError.of(401, "AUTH_REQUIRED");
        return {
          body: {
            user: { id: user.id, email: user.email },
            professional: {
              id: user.professional_id,
              first_name: user.first_name,
              last_name: user.last_name,
              profile_picture_url: user.avatar_url,
            },
            workspaces: accounts.workspacesOf(user.professional_id),
          },
        };
      },
    },
  ],
};
