import { useEffect, useState, type ReactNode } from "react";
import { Avatar, Button } from "../../shared/ui";
import { AuthStore, useAuthStore, userDisplayName } from "../auth-store";
import type { HubAuthPath } from "../hub-login";
import { fetchCurrentUser } from "../session";
import { HUB_TEXTS } from "./texts";

export type ProfileSurface = "desktop" | "web" | "mobile";

export interface ProfileSettingsProps {
  surface: ProfileSurface;
  onOpenAuth: (path: HubAuthPath) => void;
  /** The recovery of older drafts, shown above the sign-out. */
  recovery?: ReactNode;
  /** The sign-out; a plain sign-out of the record when not given. */
  onLogout?: () => void;
}

/** The account pane of the settings. */
export function ProfileSettings({ surface, onOpenAuth, recovery, onLogout }: ProfileSettingsProps) {
  const user = useAuthStore((s) => (s.isAuthenticated ? s.user : null));
  const needsProfile = user !== null && !user.firstName;
  const [loading, setLoading] = useState(needsProfile);

  // Once per mount: a profile without a first name stays as it is after one try.
  useEffect(() => {
    if (!needsProfile) return;
    let current = true;
    void fetchCurrentUser().finally(() => {
      if (current) setLoading(false);
    });
    return () => {
      current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [user?.id]);

  if (!user) {
    const hubLabel = surface === "web" ? HUB_TEXTS.signInViaHubShort : HUB_TEXTS.signInViaHub;
    return (
      <section className="flex flex-col gap-phi-3">
        <h3 className="text-lg font-semibold">{HUB_TEXTS.anonymousTitle[surface]}</h3>
        <p className="text-sm text-muted-foreground">{HUB_TEXTS.anonymousText[surface]}</p>
        <div className="flex flex-wrap gap-phi-2">
          <Button onClick={() => onOpenAuth("register")}>{HUB_TEXTS.createAccount}</Button>
          <Button variant="outline" onClick={() => onOpenAuth("login")}>
            {hubLabel}
          </Button>
        </div>
      </section>
    );
  }

  if (loading) {
    return (
      <p role="status" className="text-sm text-muted-foreground">
        {HUB_TEXTS.loadingProfile}
      </p>
    );
  }

  return (
    <section className="flex flex-col gap-phi-3">
      <div className="flex items-center gap-phi-3">
        <Avatar
          src={user.avatar}
          firstName={user.firstName}
          lastName={user.lastName}
          email={user.email}
        />
        <div className="min-w-0">
          <p className="truncate font-semibold">{userDisplayName(user)}</p>
          <p className="text-xs text-muted-foreground">{HUB_TEXTS.hubAccount}</p>
        </div>
      </div>
      <div className="rounded-phi-md border border-border p-phi-3">
        <p className="text-xs text-muted-foreground">{HUB_TEXTS.email}</p>
        <p className="truncate text-sm">{user.email}</p>
      </div>
      {recovery}
      <Button
        variant="outline"
        className="self-start"
        onClick={() => (onLogout ? onLogout() : AuthStore.getState().logout())}
      >
        {HUB_TEXTS.signOut}
      </Button>
    </section>
  );
}
