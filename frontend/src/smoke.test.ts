import { afterEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createMemoryHistory } from 'vue-router'
import i18n, { setLocale } from '@/i18n'
import { createAppRouter } from '@/router'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { notifications, resetToasts } from '@/services/toasts'
import App from './App.vue'

let shell: FakeShell

afterEach(() => {
  shell?.uninstall()
  document.body.innerHTML = ''
  vi.restoreAllMocks()
})

describe('App', () => {
  it('mounts the frame with its title bar, navigation and the current view', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    vi.spyOn(console, 'error').mockImplementation(() => {})
    setLocale('fr')
    shell = installFakeShell({
      commands: {
        get_all_settings: () => ({}),
        list_active_executions: () => [],
        take_pending_macro_launch: () => null,
        get_all_macros: () => [],
        list_native_shortcuts: () => [],
        log_frontend_error: () => null,
      },
    })
    const router = createAppRouter(createMemoryHistory())
    router.push('/scheduler')
    await router.isReady()
    const wrapper = mount(App, { global: { plugins: [i18n, router] }, attachTo: document.body })
    await flushPromises()

    expect(wrapper.find('.title-bar__title').text()).toBe('Planificateur')
    expect(wrapper.findAll('.nav-item').map((item) => item.attributes('data-tour'))).toEqual([
      'nav-/',
      'nav-/macros',
      'nav-/scheduler',
      'nav-/marketplace',
      'nav-/help',
      'nav-/settings',
    ])
    expect(wrapper.find('#main-content [data-view="SchedulerView"]').exists()).toBe(true)
    expect(wrapper.find('.skip-link').text()).toBe('Aller au contenu principal')
    // The close interception is in place once the frame has started.
    expect(shell.closeHandled).toBe(true)
    wrapper.unmount()
    await flushPromises()
    expect(shell.closeHandled).toBe(false)
  })

  it('shows a start-up step that failed instead of leaving it unhandled', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    vi.spyOn(console, 'error').mockImplementation(() => {})
    resetToasts()
    setLocale('fr')
    shell = installFakeShell({
      commands: {
        get_all_settings: () => ({ 'overlay.showOnAppStart': 'true' }),
        list_active_executions: () => [],
        take_pending_macro_launch: () => null,
        get_all_macros: () => [],
        list_native_shortcuts: () => [],
        log_frontend_error: () => null,
        show_macro_overlay: () => {
          throw 'show_macro_overlay is not available yet'
        },
      },
    })
    const router = createAppRouter(createMemoryHistory())
    router.push('/scheduler')
    await router.isReady()
    const wrapper = mount(App, { global: { plugins: [i18n, router] }, attachTo: document.body })
    await flushPromises()
    expect(shell.callsOf('show_macro_overlay')).toHaveLength(1)
    expect(notifications.map((toast) => toast.type)).toEqual(['error'])
    expect(shell.callsOf('log_frontend_error')).toEqual([
      { context: 'Starting the main window', message: 'show_macro_overlay is not available yet' },
    ])
    wrapper.unmount()
    resetToasts()
  })
})
