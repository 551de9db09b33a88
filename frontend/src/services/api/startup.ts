// The start-up family: whether Velto starts with the user's session.
import { invoke } from '@/shell'

export interface StartupSettings {
  enabled: boolean
  /** Start with the main window hidden. */
  minimized: boolean
}

export function getLaunchAtStartup(): Promise<StartupSettings> {
  return invoke<StartupSettings>('get_launch_at_startup')
}

export function setLaunchAtStartup(settings: StartupSettings): Promise<null> {
  return invoke<null>('set_launch_at_startup', { enabled: settings.enabled, minimized: settings.minimized })
}
