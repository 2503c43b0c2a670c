/** A navigation link is current on its own path and on any path below it. */
export function isCurrentPath(pathname: string, target: string): boolean {
  return pathname === target || pathname.startsWith(`${target}/`);
}

export function showsSettingsBackLink(pathname: string): boolean {
  return pathname.startsWith('/settings/');
}
