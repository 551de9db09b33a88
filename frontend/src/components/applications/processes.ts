// Grouping the running applications' windows for the application picker.

import type { WindowProcess } from '@/services/api/system'

export type { WindowProcess } from '@/services/api/system'

export type ListedWindow = WindowProcess & { isSystem: boolean }

// Desktop programs that are part of the system rather than the user's own
// applications: those of the desktops this build runs on, and the names the
// same programs carry on Windows, so a list from either reads alike.
export const SYSTEM_PROCESS_NAMES: ReadonlySet<string> = new Set([
  'explorer.exe',
  'systemsettings.exe',
  'textinputhost.exe',
  'windowsterminal.exe',
  'cmd.exe',
  'powershell.exe',
  'pwsh.exe',
  'taskmgr.exe',
  'control.exe',
  'mmc.exe',
  'runtimebroker.exe',
  'dwm.exe',
  'searchhost.exe',
  'searchapp.exe',
  'startmenuexperiencehost.exe',
  'shellexperiencehost.exe',
  'applicationframehost.exe',
  'lockapp.exe',
  'settingsynchost.exe',
  'sihost.exe',
  'securityhealthsystray.exe',
  'wsreset.exe',
  'regedit.exe',
  'devenv.exe',
  'msconfig.exe',
  'perfmon.exe',
  'resmon.exe',
  'eventvwr.exe',
  'gpedit.msc',
  'computerdefaults.exe',
  'usereroui.exe',
  'nautilus',
  'gnome-shell',
  'gnome-control-center',
  'gnome-terminal-server',
  'gnome-system-monitor',
  'xdg-desktop-portal-gnome',
  'dolphin',
  'konsole',
  'systemsettings',
  'plasmashell',
  'ksysguard',
  'thunar',
  'xfce4-terminal',
  'xfce4-settings-manager',
  'xfce4-panel',
  'pcmanfm',
  'lxterminal',
  'xterm',
  'openbox',
  'tint2',
  'htop',
])

export function isSystemProcess(processName: string): boolean {
  return SYSTEM_PROCESS_NAMES.has(processName.toLowerCase())
}

export function markSystem(windows: readonly WindowProcess[]): ListedWindow[] {
  return windows.map((window) => ({ ...window, isSystem: isSystemProcess(window.processName ?? '') }))
}

export function searchWindows(windows: readonly ListedWindow[], search: string): ListedWindow[] {
  const needle = search.toLowerCase()
  if (needle === '') return [...windows]
  return windows.filter(
    (window) =>
      (window.title ?? '').toLowerCase().includes(needle) || (window.processName ?? '').toLowerCase().includes(needle),
  )
}

export type ChipKey = 'all' | 'recent' | 'system' | 'other'
export const CHIPS: ChipKey[] = ['all', 'recent', 'system', 'other']

/** The windows of each filter chip; a recently used window is only "recent". */
export function chipWindows(
  windows: readonly ListedWindow[],
  recent: ReadonlySet<string>,
): Record<ChipKey, ListedWindow[]> {
  const isRecent = (window: ListedWindow) => recent.has(window.processName)
  return {
    all: [...windows],
    recent: windows.filter(isRecent),
    system: windows.filter((window) => !isRecent(window) && window.isSystem),
    other: windows.filter((window) => !isRecent(window) && !window.isSystem),
  }
}

export type SectionKey = 'recent' | 'system' | 'other'
export interface Section {
  key: SectionKey
  windows: ListedWindow[]
}

/** The list's sections in order, empty ones left out. */
export function groupSections(
  windows: readonly ListedWindow[],
  hasLastUse: (processName: string) => boolean,
): Section[] {
  const recent = windows.filter((window) => hasLastUse(window.processName))
  const rest = windows.filter((window) => !hasLastUse(window.processName))
  const sections: Section[] = [
    { key: 'recent', windows: recent },
    { key: 'system', windows: rest.filter((window) => window.isSystem) },
    { key: 'other', windows: rest.filter((window) => !window.isSystem) },
  ]
  return sections.filter((section) => section.windows.length > 0)
}
