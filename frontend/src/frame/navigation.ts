// The entries of the sidebar, which also give the title bar its title.

export interface NavigationEntry {
  path: string
  labelKey: string
  icon: string
}

export const MAIN_NAVIGATION: readonly NavigationEntry[] = [
  { path: '/', labelKey: 'components.navigation.home', icon: 'home.svg' },
  { path: '/macros', labelKey: 'components.navigation.macros', icon: 'script.svg' },
  { path: '/scheduler', labelKey: 'components.navigation.scheduler', icon: 'schedule.svg' },
  { path: '/marketplace', labelKey: 'components.navigation.marketplace', icon: 'marketplace.svg' },
  { path: '/help', labelKey: 'components.navigation.helpTutorials', icon: 'tutorials.svg' },
]

export const FOOTER_NAVIGATION: readonly NavigationEntry[] = [
  { path: '/settings', labelKey: 'components.navigation.settings', icon: 'param.svg' },
]

export const ALL_NAVIGATION: readonly NavigationEntry[] = [...MAIN_NAVIGATION, ...FOOTER_NAVIGATION]

/** The label key of the entry whose path is exactly this one, if any. */
export function navigationLabelKey(path: string): string | undefined {
  return ALL_NAVIGATION.find((entry) => entry.path === path)?.labelKey
}

/** A link is active on its own path and, except Home, on any path below it. */
export function isNavigationActive(to: string, currentPath: string): boolean {
  if (currentPath === to) return true
  return to !== '/' && currentPath.startsWith(`${to}/`)
}
