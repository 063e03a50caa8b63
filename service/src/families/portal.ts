import type { Family, ServiceContext } from "../context.js";
import { HttpError } from "../http/errors.js";
import { originAllowed } from "../http/server.js";

/** The account the stand-in portal signs in when no test chose another. */
export const LOCAL_PORTAL_EMAIL = "praticien@orvane.local";

const PORTAL_SCOPES = ["orvane"];
const LOOPBACK_HOSTS = ["127.0.0.1", "localhost", "[::1]"];

/**
 * Whether the portal may send a session to this address: http(s) on this computer, or a page
 * origin the service already trusts. Anything else would hand a session to any site.
 */
export function callbackAllowed(callback: string, allowedOrigins: string[]): boolean {
  let url: URL;
  try {
    url = new URL(callback);
  } catch {
    return false;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return false;
  if (url.username || url.password) return false;
  return LOOPBACK_HOSTS.includes(url.hostname) || originAllowed(url.origin, allowedOrigins);
}

function portalUser({ accounts, controls }: ServiceContext) {
  const email = controls?.portalEmail ?? LOCAL_PORTAL_EMAIL;
  // userByEmail reads the id alone.
  const known = accounts.userByEmail(email);
  const user = known && accounts.userById(known.id);
  if (user) return user;
  return accounts.createUser({
    email,
    workspaces: [{ name: "Espace personnel", type: "personal" }],
  }).user;
}

/**
 * The account portal's stand-in under "/hub": its login and registration pages sign in at once
 * and send the browser back to the callback with the new pair as two path segments.
 */
export const portalFamily: Family = {
  name: "portal",
  migrations: [],
  routes: (ctx) =>
    (["login", "register"] as const).map((page) => ({
      method: "GET" as const,
      path: `/hub/${page}`,
      operation: `hub.${page}`,
      auth: "none" as const,
      handle: ({ query }) => {
        const callback = query.get("callback");
        const scope = query.get("scope");
        if (!callback || !callbackAllowed(callback, ctx.config.allowedOrigins)) {
          throw HttpError.of(400, "INVALID_CALLBACK");
        }
        if (!scope) throw HttpError.of(400, "MISSING_SCOPE");
        if (!PORTAL_SCOPES.includes(scope)) throw HttpError.of(400, "UNKNOWN_SCOPE", scope);
        const pair = ctx.sessions.signIn(portalUser(ctx), null, scope);
        const base = callback.replace(/\/$/, "");
        return {
          status: 302,
          location: `${base}/${encodeURIComponent(pair.access_token)}/${encodeURIComponent(pair.refresh_token)}`,
        };
      },
    })),
};
