import { useState } from "react";
import { cn } from "./cn";

export interface AvatarProps {
  src?: string | null;
  alt?: string;
  firstName?: string | null;
  lastName?: string | null;
  email?: string | null;
  className?: string;
}

/** Up to two letters for a user: first and last name, else the first of name or e-mail, else "?". */
export function avatarInitials(
  firstName?: string | null,
  lastName?: string | null,
  email?: string | null,
): string {
  const first = firstName ?? "";
  const last = lastName ?? "";
  const letters =
    first && last
      ? `${first.charAt(0)}${last.charAt(0)}`
      : (first || last || email || "").charAt(0);
  return letters.toUpperCase() || "?";
}

export function Avatar({
  src,
  alt = "Avatar",
  firstName,
  lastName,
  email,
  className = "h-8 w-8",
}: AvatarProps) {
  // A picture that failed once stays replaced by the initials, also if `src` changes.
  const [failed, setFailed] = useState(false);
  if (src && !failed) {
    return (
      <img
        src={src}
        alt={alt}
        onError={() => setFailed(true)}
        className={cn("shrink-0 rounded-full object-cover", className)}
      />
    );
  }
  return (
    <span
      className={cn(
        "flex shrink-0 items-center justify-center rounded-full bg-primary text-phi-2 font-semibold text-primary-foreground",
        className,
      )}
    >
      {avatarInitials(firstName, lastName, email)}
    </span>
  );
}
