import { Avatar } from "../../shared/ui";
import { Button } from "../../shared/ui";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "../../shared/ui";
import { Icon } from "../../shared/ui";

export type AuthFlow = "login" | "register";

/** What the frame shows of the signed-in user. */
export interface AccountUser {
  firstName?: string | null;
  lastName?: string | null;
  email?: string | null;
  avatar?: string | null;
}

/** First and last name, else the e-mail address. */
export function accountDisplayName(user: AccountUser): string {
  const name = `${user.firstName ?? ""} ${user.lastName ?? ""}`.trim();
  return name || (user.email ?? "");
}

export interface AccountBlockProps {
  collapsed: boolean;
  onStartAuth?: (flow: AuthFlow) => void;
  /** The signed-in user, or null when nobody is signed in. */
  user?: AccountUser | null;
  onLogout?: () => void;
}

const LOGOUT_ICON = "fa-duotone fa-solid fa-right-from-bracket";

export function AccountBlock({ collapsed, onStartAuth, user, onLogout }: AccountBlockProps) {
  if (!user) {
    if (collapsed) {
      return (
        <Button
          variant="ghost"
          size="icon"
          title="Connexion"
          aria-label="Connexion"
          disabled={!onStartAuth}
          onClick={() => onStartAuth?.("login")}
          className="mx-auto"
        >
          <Icon icon="fa-duotone fa-solid fa-right-to-bracket" />
        </Button>
      );
    }
    return (
      <div className="flex flex-col gap-phi-2">
        <Button
          className="w-full"
          disabled={!onStartAuth}
          onClick={() => onStartAuth?.("register")}
        >
          Inscription gratuite
        </Button>
        <Button
          variant="outline"
          className="w-full"
          disabled={!onStartAuth}
          onClick={() => onStartAuth?.("login")}
        >
          Connexion
        </Button>
      </div>
    );
  }

  const name = accountDisplayName(user);
  const avatar = (
    <Avatar
      src={user.avatar}
      firstName={user.firstName}
      lastName={user.lastName}
      email={user.email}
    />
  );
  const logout = (
    <DropdownMenuItem icon={LOGOUT_ICON} className="text-destructive" onSelect={() => onLogout?.()}>
      Déconnexion
    </DropdownMenuItem>
  );

  if (collapsed) {
    return (
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <button type="button" title={name} className="mx-auto flex rounded-full">
            {avatar}
          </button>
        </DropdownMenuTrigger>
        <DropdownMenuContent side="right" align="end">
          <div className="px-phi-2 py-1.5">
            <p className="truncate text-sm font-semibold">{name}</p>
            <p className="truncate text-xs text-muted-foreground">{user.email}</p>
          </div>
          <DropdownMenuSeparator />
          {logout}
        </DropdownMenuContent>
      </DropdownMenu>
    );
  }

  return (
    <div className="flex items-center gap-phi-2">
      {avatar}
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-medium" title={name}>
          {name}
        </p>
        <p className="truncate text-xs text-muted-foreground" title={user.email ?? undefined}>
          {user.email}
        </p>
      </div>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button
            variant="ghost"
            size="icon"
            title="Compte"
            aria-label="Compte"
            className="h-8 w-8"
          >
            <Icon icon="fa-duotone fa-solid fa-ellipsis-vertical" />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end">{logout}</DropdownMenuContent>
      </DropdownMenu>
    </div>
  );
}
