import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createMemoryHistory, createRouter } from 'vue-router'
import { i18n } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { resetRecentMacros } from '@/macros/recentMacros'
import HomeView from './HomeView.vue'
import RoutedView from '@/router/RoutedView.vue'
import { awayAndBackRouter } from '@/testing/keptViews'
import { clockUserCount } from '@/services/clock'
import { resetHomeScheduler } from './homeServices'

vi.mock('@/services/toasts', () => ({ showNotification: vi.fn(), reportError: vi.fn() }))
import { reportError } from '@/services/toasts'

const NOW = Date.now()
const macro = (id: string, over: Record<string, unknown> = {}): Record<string, unknown> => ({
  id,
  name: `Macro ${id}`,
  created_at: NOW - 1000,
  updated_at: NOW - 60_000,
  last_opened: NOW - Number(id.replace(/\D/g, '')) * 1000,
  is_favorite: false,
  is_enabled: true,
  folder_id: null,
  version: 1,
  tags: '',
  execution_count: 0,
  icon_name: 'KivoIcon',
  icon_color: 'blue',
  shortcut: null,
  execution_mode: 'debounce',
  actions_count: 2,
  graph_json: null,
  ...over,
})

let shell: FakeShell
// Unmounted after each test: a Home left mounted would follow the next test's lists.
const mounted: { unmount(): void }[] = []
let consoleError: { mock: { calls: unknown[][] } }

async function mountHome() {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: ['/', '/macros', '/scheduler', '/history', '/marketplace'].map((path) => ({
      path,
      component: path === '/' ? HomeView : { template: '<div />' },
    })),
  })
  await router.push('/')
  const wrapper = mount(HomeView, { global: { plugins: [i18n, router] }, attachTo: document.body })
  mounted.push(wrapper)
  await flushPromises()
  await shell.flush()
  await flushPromises()
  return { wrapper, router }
}

beforeEach(() => {
  i18n.global.locale.value = 'fr'
  resetRecentMacros()
  resetHomeScheduler()
  vi.mocked(reportError).mockClear()
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(() => {
  for (const wrapper of mounted.splice(0)) wrapper.unmount()
  shell.uninstall()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

describe('HomeView', () => {
  it('shows empty states, never a broken page, while history and schedules are not there yet', async () => {
    shell = installFakeShell({ commands: { get_all_macros: () => [] } })
    const { wrapper } = await mountHome()
    const card = (name: string) => wrapper.find(`[data-card="${name}"] .value`).text()
    expect(card('macro-count')).toBe('0')
    expect(card('last-execution')).toBe('Jamais')
    expect(card('success-rate')).toBe('100%')
    expect(card('next-execution')).toBe('--')
    expect(wrapper.findAll('[data-card="execution-chart"] .bar').map((b) => b.attributes('style'))).toEqual(
      Array(4).fill('height: 2px;'),
    )
    expect(wrapper.text()).toContain('Aucun fichier récent')
    expect(wrapper.text()).toContain('Aucune planification active')
    expect(wrapper.text()).toContain('Aucun historique récent')
    expect(wrapper.findAll('.quick-access [data-item]').map((t) => t.attributes('data-item'))).toEqual([
      'item-8',
      'item-1',
      'item-5',
      'item-7',
    ])
    expect(consoleError.mock.calls.map((c) => c[0])).toContain('Error fetching execution history:')
  })

  it('is kept while another view is shown, and each visit reads its data anew with nothing left open', async () => {
    let macros = [macro('m1')]
    shell = installFakeShell({ commands: { get_all_macros: () => macros, list_native_shortcuts: () => [] } })
    const router = awayAndBackRouter('/', HomeView, '/macros')
    await router.push('/')
    const others = clockUserCount()
    const wrapper = mount(RoutedView, { global: { plugins: [i18n, router] }, attachTo: document.body })
    const settle = async () => {
      for (let i = 0; i < 3; i++) {
        await flushPromises()
        await shell.flush()
      }
      await flushPromises()
    }
    await settle()
    const built = wrapper.find('.home-view').element
    await wrapper.find('.ai-help input').setValue('une question')
    await wrapper.find('tr[data-macro="m1"] [data-delete]').trigger('click')
    expect(document.querySelector('.confirm-delete')).not.toBeNull()
    expect(clockUserCount()).toBeGreaterThan(others)
    const reads = shell.callsOf('get_all_macros').length

    await router.push('/macros')
    await settle()
    expect(wrapper.find('.home-view').exists()).toBe(false)
    // Nothing of Home runs while it is away: it has let the clock go.
    expect(clockUserCount()).toBe(others)
    macros = [macro('m1'), macro('m2')]

    await router.push('/')
    await settle()
    expect(wrapper.find('.home-view').element).toBe(built)
    expect(shell.callsOf('get_all_macros').length).toBeGreaterThan(reads)
    expect(wrapper.findAll('tr.recent-file-row').map((r) => r.attributes('data-macro'))).toEqual(['m1', 'm2'])
    expect(wrapper.find('[data-card="macro-count"] .value').text()).toBe('2')
    expect((wrapper.find('.ai-help input').element as HTMLInputElement).value).toBe('')
    expect(document.querySelector('.confirm-delete')).toBeNull()
    expect(clockUserCount()).toBeGreaterThan(others)
    wrapper.unmount()
    expect(clockUserCount()).toBe(others)
  })

  it('keeps what its tables show while a return visit reads them again', async () => {
    // The answers of the return visit wait until released.
    let hold: Promise<void> | null = null
    const held = (value: unknown) => () => (hold ? hold.then(() => value) : value)
    shell = installFakeShell({
      commands: { get_all_macros: held([]), get_execution_history: held([]), list_native_shortcuts: () => [] },
    })
    const router = awayAndBackRouter('/', HomeView, '/macros')
    await router.push('/')
    const wrapper = mount(RoutedView, { global: { plugins: [i18n, router] }, attachTo: document.body })
    mounted.push(wrapper)
    const settle = async () => {
      for (let i = 0; i < 3; i++) {
        await flushPromises()
        await shell.flush()
      }
    }
    await settle()
    const shown = () => ({
      loading: wrapper.findAll('.table-loading').length,
      recent: wrapper.text().includes('Aucun fichier récent'),
      history: wrapper.text().includes('Aucun historique récent'),
    })
    expect(shown()).toEqual({ loading: 0, recent: true, history: true })
    await router.push('/macros')
    await settle()

    let release = () => {}
    hold = new Promise((resolve) => (release = resolve))
    const reads = shell.callsOf('get_all_macros').length
    await router.push('/')
    await flushPromises()
    expect(shell.callsOf('get_all_macros').length).toBeGreaterThan(reads)
    expect(shown()).toEqual({ loading: 0, recent: true, history: true })
    release()
    await settle()
    expect(shown()).toEqual({ loading: 0, recent: true, history: true })
  })

  it('lists the opened macros with filler rows and opens one in the editor', async () => {
    const macros = [macro('m1'), macro('m2'), macro('m3'), macro('never', { last_opened: null })]
    shell = installFakeShell({
      commands: {
        get_all_macros: () => macros,
        get_macro_with_actions: ({ macroId }) => ({ macro_info: macros.find((m) => m.id === macroId), actions: [] }),
        update_macro: () => null,
      },
    })
    const { wrapper, router } = await mountHome()
    const table = wrapper.find('.recent-files')
    expect(table.findAll('tr.recent-file-row').map((r) => r.attributes('data-macro'))).toEqual(['m1', 'm2', 'm3'])
    expect(table.findAll('tr.filler-row')).toHaveLength(7)
    expect(table.find('tr.recent-file-row').text()).toContain('2 commandes')
    await table.find('tr[data-macro="m2"]').trigger('click')
    await flushPromises()
    await shell.flush()
    await flushPromises()
    expect(router.currentRoute.value.fullPath).toBe('/macros?openMacroId=m2')
    const stored = shell.callsOf('update_macro')[0].macroData as { id: string; last_opened: number }
    expect(stored.id).toBe('m2')
    expect(stored.last_opened).toBeGreaterThanOrEqual(NOW)
  })

  it('stays on the page and reports a macro that cannot be opened', async () => {
    shell = installFakeShell({ commands: { get_all_macros: () => [macro('m1')] } })
    const { wrapper, router } = await mountHome()
    await wrapper.find('tr[data-macro="m1"]').trigger('click')
    await flushPromises()
    expect(router.currentRoute.value.fullPath).toBe('/')
    expect(reportError).toHaveBeenCalledWith('Command get_macro_with_actions not found', 'Error opening macro')
  })

  it('enables a disabled macro that gets a shortcut, then registers the shortcuts again', async () => {
    const macros = [macro('m1', { is_enabled: false })]
    shell = installFakeShell({
      commands: {
        get_all_macros: () => macros,
        get_macro_with_actions: () => ({ macro_info: macros[0], actions: [] }),
        update_macro: ({ macroData }) => {
          macros[0] = macroData as (typeof macros)[0]
          return null
        },
        update_macro_shortcut: ({ params }) => {
          macros[0] = { ...macros[0], shortcut: (params as { shortcut: string }).shortcut }
          return null
        },
        suspend_native_shortcuts: () => null,
        resume_native_shortcuts: () => null,
        list_native_shortcuts: () => [],
        register_native_shortcut: () => ({ success: true }),
      },
    })
    const { wrapper } = await mountHome()
    await wrapper.find('tr[data-macro="m1"] [data-shortcut]').trigger('click')
    await flushPromises()
    await shell.flush()
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Alt', bubbles: true }))
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'q', bubbles: true }))
    await flushPromises()
    ;(document.querySelector('[data-tour="shortcut-modal"] .btn-primary') as HTMLElement).click()
    for (let i = 0; i < 3; i++) {
      await shell.flush()
      await flushPromises()
    }
    expect(macros[0].is_enabled).toBe(true)
    expect(shell.callsOf('update_macro_shortcut')).toEqual([
      { params: { macroId: 'm1', shortcut: 'Alt+Q', executionMode: 'debounce' } },
    ])
    expect(shell.callsOf('register_native_shortcut')).toEqual([
      { shortcut: 'Alt+Q', filePath: 'm1', fileName: 'Macro m1', executionMode: 'debounce', targetKind: 'macro' },
    ])
    expect(document.querySelector('[data-tour="shortcut-modal"]')).toBeNull()
    expect(shell.callsOf('resume_native_shortcuts')).toHaveLength(1)
  })

  it('deletes at once with Shift, and only after confirming without it', async () => {
    let macros = [macro('m1'), macro('m2')]
    shell = installFakeShell({
      commands: {
        get_all_macros: () => macros,
        delete_macro: ({ macroId }) => {
          macros = macros.filter((m) => m.id !== macroId)
          return null
        },
        list_native_shortcuts: () => [],
      },
    })
    const { wrapper } = await mountHome()
    await wrapper.find('tr[data-macro="m1"] [data-delete]').trigger('click', { shiftKey: true })
    await flushPromises()
    await shell.flush()
    await flushPromises()
    expect(shell.callsOf('delete_macro')).toEqual([{ macroId: 'm1' }])
    await wrapper.find('tr[data-macro="m2"] [data-delete]').trigger('click')
    await flushPromises()
    expect(shell.callsOf('delete_macro')).toHaveLength(1)
    ;(document.querySelector('.confirm-delete .btn-error') as HTMLElement).click()
    await flushPromises()
    await shell.flush()
    await flushPromises()
    expect(shell.callsOf('delete_macro')).toEqual([{ macroId: 'm1' }, { macroId: 'm2' }])
    expect(wrapper.findAll('tr.recent-file-row')).toHaveLength(0)
  })

  it('leaves the recent macros empty when the library cannot be read', async () => {
    shell = installFakeShell({ commands: {} })
    const { wrapper } = await mountHome()
    expect(wrapper.findAll('tr.recent-file-row')).toHaveLength(0)
    expect(reportError).not.toHaveBeenCalled()
  })

  it('keeps a macro that cannot be deleted and tells the user', async () => {
    shell = installFakeShell({
      commands: {
        get_all_macros: () => [macro('m1')],
        delete_macro: () => {
          throw { category: 'system_error', message: 'database is locked' }
        },
      },
    })
    const { wrapper } = await mountHome()
    await wrapper.find('tr[data-macro="m1"] [data-delete]').trigger('click', { shiftKey: true })
    await flushPromises()
    await shell.flush()
    await flushPromises()
    expect(reportError).toHaveBeenCalledWith(
      { category: 'system_error', message: 'database is locked' },
      'Error deleting macro',
    )
    expect(wrapper.findAll('tr.recent-file-row')).toHaveLength(1)
  })

  it('draws the latest runs with their status, mode, duration and the icon of their macro', async () => {
    const uuid = '3f6b2a10-8c4d-4e5f-9a7b-1c2d3e4f5a6b'
    shell = installFakeShell({
      commands: {
        get_all_macros: () => [macro('m1', { name: 'Known', icon_name: 'StarIcon', icon_color: 'green' })],
        get_execution_history: () => [
          {
            id: 2,
            task_id: uuid,
            macro_file_path: 'm1',
            macro_name: 'Known',
            timestamp: NOW - 5000,
            success: true,
            execution_count: 1,
          },
          {
            id: 1,
            task_id: 'manual',
            macro_file_path: 'macro_id:x',
            macro_name: 'Gone',
            timestamp: NOW - 9000,
            success: false,
            execution_count: 1,
            error_category: 'cancelled',
          },
        ],
        get_execution_durations: () => ({ '2': 75_000 }),
      },
    })
    const { wrapper } = await mountHome()
    const rows = wrapper.findAll('.history tr.history-row')
    expect(rows).toHaveLength(2)
    expect(rows[0].find('[data-status]').text()).toBe('Succès')
    expect(rows[0].find('[data-mode="scheduled"]').exists()).toBe(true)
    expect(rows[0].find('[data-duration]').text()).toBe('1m 15s')
    expect(rows[0].find('.file-icon').attributes('data-icon')).toBe('StarIcon')
    expect(rows[1].find('[data-status]').text()).toBe('Arrêtée')
    expect(rows[1].find('[data-mode="manual"]').exists()).toBe(true)
    expect(rows[1].find('.file-icon').attributes('data-icon')).toBe('KivoIcon')
    expect(rows[1].find('[data-duration]').text()).toBe('')
    expect(wrapper.find('[data-card="success-rate"] .value').text()).toBe('50%')
    expect(wrapper.find('[data-card="last-execution"] .value').text()).toMatch(/^\d+ sec$/)
  })

  it('shows a run that ends while it reads its history, once that read is done', async () => {
    const run = { id: 7, task_id: 'manual', macro_file_path: 'm1', macro_name: 'Late', timestamp: NOW, success: true }
    // The reads under way have been answered from before the run; their answers arrive after its end.
    let release = () => {}
    const before = new Promise<void>((resolve) => (release = resolve))
    let ended = false
    shell = installFakeShell({
      commands: {
        get_all_macros: () => [],
        get_execution_history: () => (ended ? [run] : before.then(() => [])),
      },
    })
    const wrapper = mount(HomeView, {
      global: {
        plugins: [i18n, createRouter({ history: createMemoryHistory(), routes: [{ path: '/', component: HomeView }] })],
      },
      attachTo: document.body,
    })
    mounted.push(wrapper)
    for (let i = 0; i < 3; i++) {
      await flushPromises()
      await shell.flush()
    }
    const reads = shell.callsOf('get_execution_history').length
    ended = true
    shell.emit('macro-execution-completed', { macroId: 'm1' })
    await flushPromises()
    release()
    for (let i = 0; i < 4; i++) {
      await flushPromises()
      await shell.flush()
    }
    expect(shell.callsOf('get_execution_history').length).toBeGreaterThan(reads)
    expect(wrapper.findAll('.history tr.history-row').map((row) => row.text())).toEqual([
      expect.stringContaining('Late'),
    ])
  })
})
