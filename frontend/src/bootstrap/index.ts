// The page's entry sequence, the same in all four windows: stored settings
// first, then the root component that the address asks for.
import { createApp, type Component } from 'vue'
import i18n, { localeFromSettings, setLocale } from '@/i18n'
import { connect } from '@/shell'
import { reportError } from '@/services/toasts'
import { initAccessibility } from '@/settings/accessibility'
import { initSoundPreferences } from '@/sounds'
import { initUpdaterPreferences } from '@/updater/useUpdater'
import { loadShortcutOverrides } from '@/appShortcuts'
import { installContextMenuSuppression, installGlobalErrorFilter, installRangeFill } from './pageBehaviours'
import { loadStartupSettings, type SettingsMap } from './settings'
import { isMainWindow, windowModeFromQuery, type WindowMode } from './windowMode'

export { windowModeFromQuery, type WindowMode } from './windowMode'
export { startupSettings, type SettingsMap } from './settings'

/** Preferences that services keep in memory start from the stored settings. */
function initServicePreferences(settings: SettingsMap, mode: WindowMode): void {
  // Text scaling belongs to the main window; the small windows keep their size.
  initAccessibility(isMainWindow(mode), settings)
  setLocale(localeFromSettings(settings))
  initSoundPreferences(settings)
  initUpdaterPreferences(settings)
  loadShortcutOverrides(settings['shortcuts.app'])
}

async function rootComponent(mode: WindowMode): Promise<Component> {
  switch (mode) {
    case 'countdown':
      return (await import('@/windows/CountdownApp.vue')).default
    case 'recordingPanel':
      return (await import('@/windows/RecordingPanelApp.vue')).default
    case 'overlay':
      return (await import('@/windows/overlay/OverlayApp.vue')).default
    default:
      return (await import('@/App.vue')).default
  }
}

/** The code of the window's root (and the main window's router with its Home view). */
interface RootCode {
  root: Promise<Component>
  router?: Promise<typeof import('@/router')>
}

function fetchRootCode(mode: WindowMode): RootCode {
  return { root: rootComponent(mode), router: isMainWindow(mode) ? import('@/router') : undefined }
}

async function mountRoot(mode: WindowMode, selector: string, code: RootCode = fetchRootCode(mode)): Promise<void> {
  const app = createApp(await code.root)
  app.use(i18n)
  if (isMainWindow(mode)) {
    const { useAppRouter } = await (code.router ?? import('@/router'))
    app.use(useAppRouter())
    // Errors Vue catches in components and their handlers would otherwise
    // only reach the console.
    app.config.errorHandler = (err) => reportError(err, 'Uncaught error')
  }
  app.mount(selector)
}

export interface BootstrapOptions {
  search?: string
  selector?: string
}

export async function bootstrap(options: BootstrapOptions = {}): Promise<WindowMode> {
  installContextMenuSuppression()
  connect()

  const mode = windowModeFromQuery(options.search ?? window.location.search)
  // The root's code is fetched while the settings are read: it only runs its setup once
  // mounted, after the settings are in place. A failed fetch is tried again below.
  const code = fetchRootCode(mode)
  code.root.catch(() => undefined)
  code.router?.catch(() => undefined)
  const { settings, error } = await loadStartupSettings()
  if (error) console.error('Failed to load settings at start-up:', error)
  if (settings) {
    try {
      initServicePreferences(settings, mode)
    } catch (err) {
      console.error('Failed to apply stored preferences:', err)
    }
  }

  if (isMainWindow(mode)) installGlobalErrorFilter()
  else document.documentElement.classList.add('overlay-window')

  const selector = options.selector ?? '#app'
  try {
    await mountRoot(mode, selector, code)
  } catch (err) {
    console.error('Failed to initialize app:', err)
    await mountRoot(mode, selector)
  }

  installRangeFill()
  return mode
}
