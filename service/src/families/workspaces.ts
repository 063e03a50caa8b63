import type { Family } from "../context.js";
import { userOf } from "../auth/sessions.js";
import { HttpError } from "../http/errors.js";

/** The workspaces of a professional and the connection of a token to one of them. */
export const workspacesFamily: Family = {
  name: "workspaces",
  migrations: [],
  routes: ({ accounts, sessions }) => [
    {
      method: "GET",
      path: "/api/v1/workspaces",
      operation: "workspaces.list",
      auth: "user",
      handle: ({ query, principal: caller }) => {
        const principal = userOf(caller);
        const professionalId = query.get("professional_id")?.trim();
        if (!professionalId) throw HttpError.of(422, "MISSING_FIELD", "professional_id");
        if (professionalId !== principal.professionalId) throw HttpError.of(403, "FORBIDDEN");
        return { body: { workspaces: accounts.workspacesOf(professionalId) } };
      },
    },
    {
      method: "POST",
      path: "/api/v1/workspaces/:id/connect",
      operation: "workspaces.connect",
      auth: "user",
      handle: ({ params, principal: caller }) => {
        const principal = userOf(caller);
        const workspace = accounts.workspaceOf(principal.professionalId, params.id ?? "");
        if (!workspace) throw HttpError.of(404, "WORKSPACE_NOT_FOUND");
        accounts.updateLoginSession(principal.loginSessionId, { workspaceId: workspace.id });
        return {
          body: { access_token: sessions.accessTokenFor(principal), workspace_id: workspace.id },
        };
      },
    },
  ],
};
