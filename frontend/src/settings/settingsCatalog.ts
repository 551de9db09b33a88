// What the Settings view lists: its sections, in sidebar order, and every item
// with the section it belongs to. The item order is the order within a section
// and the order of search results.

export type SectionId = 'application' | 'interface' | 'macros' | 'overlay' | 'sounds'
export type SubpageId = 'shortcuts' | 'logs'

export type ItemId =
  | 'language'
  | 'theme'
  | 'date-time'
  | 'accessibility'
  | 'auto-save'
  | 'default-values'
  | 'graph'
  | 'shortcuts'
  | 'variables'
  | 'sound'
  | 'overlay'
  | 'close-behavior'
  | 'startup'
  | 'macro-notifications'
  | 'onboarding'
  | 'updates'
  | 'diagnostic'

export type IconName =
  | 'device-desktop-cog'
  | 'palette'
  | 'settings-automation'
  | 'picture-in-picture'
  | 'volume'
  | 'language'
  | 'adjustments'
  | 'sparkles'
  | 'cloud'
  | 'keyboard'
  | 'variable'
  | 'player-play'
  | 'bell'
  | 'rocket'
  | 'stethoscope'

export interface SettingsSection {
  id: SectionId
  labelKey: string
  icon: IconName
}

export interface SettingsItem {
  id: ItemId
  section: SectionId
  titleKey: string
  icon: IconName
}

export const SECTIONS: readonly SettingsSection[] = [
  { id: 'application', labelKey: 'settings.modal.sections.application', icon: 'device-desktop-cog' },
  { id: 'interface', labelKey: 'settings.modal.sections.interface', icon: 'palette' },
  { id: 'macros', labelKey: 'settings.modal.sections.macros', icon: 'settings-automation' },
  { id: 'overlay', labelKey: 'settings.modal.sections.overlay', icon: 'picture-in-picture' },
  { id: 'sounds', labelKey: 'settings.modal.sections.sounds', icon: 'volume' },
]

export const ITEMS: readonly SettingsItem[] = [
  { id: 'language', section: 'interface', titleKey: 'settings.language.title', icon: 'language' },
  { id: 'theme', section: 'interface', titleKey: 'settings.theme.title', icon: 'palette' },
  { id: 'date-time', section: 'interface', titleKey: 'settings.dateTimeDisplay.title', icon: 'adjustments' },
  { id: 'accessibility', section: 'interface', titleKey: 'settings.accessibility.title', icon: 'sparkles' },
  { id: 'auto-save', section: 'macros', titleKey: 'settings.autoSave.title', icon: 'cloud' },
  { id: 'default-values', section: 'macros', titleKey: 'settings.defaultValues.title', icon: 'settings-automation' },
  { id: 'graph', section: 'macros', titleKey: 'settings.graphEditor.title', icon: 'device-desktop-cog' },
  { id: 'shortcuts', section: 'macros', titleKey: 'settings.keyboardShortcuts.title', icon: 'keyboard' },
  { id: 'variables', section: 'macros', titleKey: 'settings.globalVariables.title', icon: 'variable' },
  { id: 'sound', section: 'sounds', titleKey: 'settings.sound.title', icon: 'volume' },
  { id: 'overlay', section: 'overlay', titleKey: 'settings.overlay.title', icon: 'picture-in-picture' },
  { id: 'close-behavior', section: 'application', titleKey: 'settings.background.title', icon: 'device-desktop-cog' },
  { id: 'startup', section: 'application', titleKey: 'settings.startup.title', icon: 'player-play' },
  { id: 'macro-notifications', section: 'application', titleKey: 'settings.macroNotifications.title', icon: 'bell' },
  { id: 'onboarding', section: 'application', titleKey: 'settings.onboarding.title', icon: 'rocket' },
  { id: 'updates', section: 'application', titleKey: 'settings.updates.title', icon: 'rocket' },
  { id: 'diagnostic', section: 'application', titleKey: 'settings.diagnostic.title', icon: 'stethoscope' },
]

export const SUBPAGE_TITLE_KEYS: Record<SubpageId, string> = {
  shortcuts: 'settings.keyboardShortcuts.title',
  logs: 'settings.logs.title',
}

export function sectionOf(id: SectionId): SettingsSection {
  return SECTIONS.find((section) => section.id === id) ?? SECTIONS[0]
}

export function itemsOf(section: SectionId): SettingsItem[] {
  return ITEMS.filter((item) => item.section === section)
}

/** The injection key through which items open a subpage of the view. */
export const OPEN_SUBPAGE_KEY = 'openSettingsSubpage'
/** Items with a dialog of their own register it so Escape closes the dialog, not the view. */
export const INNER_DIALOG_KEY = 'settingsInnerDialog'
