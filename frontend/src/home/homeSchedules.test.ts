import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { createMemoryHistory, createRouter } from 'vue-router'
import { i18n } from '@/i18n'
import { installTestBackend, record, type TestBackend } from '@/scheduler/testBackend'
import { resetRecentMacros } from '@/macros/recentMacros'
import HomeView from './HomeView.vue'
import { resetHomeScheduler } from './homeServices'

vi.mock('@/services/toasts', () => ({ showNotification: vi.fn(), reportError: vi.fn() }))

process.env.TZ = 'Europe/Paris'
const at = (text: string) => new Date(text).getTime()
let backend: TestBackend
let wrapper: VueWrapper

async function settle() {
  for (let i = 0; i < 6; i++) {
    await backend.shell.flush()
    await vi.advanceTimersByTimeAsync(0)
  }
}

async function showHome() {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: ['/', '/macros', '/scheduler', '/history', '/marketplace'].map((path) => ({
      path,
      component: path === '/' ? HomeView : { template: '<div />' },
    })),
  })
  await router.push('/')
  wrapper = mount(HomeView, { global: { plugins: [i18n, router] }, attachTo: document.body })
  await settle()
  await vi.advanceTimersByTimeAsync(1000)
}

beforeEach(() => {
  vi.useFakeTimers()
  vi.setSystemTime(at('2026-03-20T12:00:00'))
  i18n.global.locale.value = 'fr'
  resetRecentMacros()
  resetHomeScheduler()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  backend = installTestBackend()
})
afterEach(() => {
  wrapper?.unmount()
  resetHomeScheduler()
  backend.shell.uninstall()
  vi.useRealTimers()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

describe('Home schedule widgets', () => {
  it('run the due tasks while Home is shown, and show the next run from the engine', async () => {
    backend.tasks.push(
      record({ id: 'soon', name: 'Soon', task_type: 'relative', rel_delay: 10, created_at: 2 }),
      record({ id: 'later', name: 'Later', abs_time: '14:00', abs_start_date: '2026-03-20', created_at: 1 }),
    )
    await showHome()
    expect(wrapper.findAll('tr.schedule-row').map((r) => r.attributes('data-task'))).toEqual(['soon', 'later'])
    expect(wrapper.find('[data-card="next-execution"] .value').text().trim()).toBe('9')
    await vi.advanceTimersByTimeAsync(15_000)
    await settle()
    expect(backend.runs).toEqual([{ cmd: 'execute_macro_by_id_no_history', target: 'macro-1' }])
    // The one-off switched itself off: only the later task is still listed.
    expect(wrapper.findAll('tr.schedule-row').map((r) => r.attributes('data-task'))).toEqual(['later'])
    expect(wrapper.find('[data-card="next-execution"] .value').text().replace(/\s+/g, '')).toMatch(/^1h59min\d+$/)
    wrapper.unmount()
    await vi.advanceTimersByTimeAsync(3 * 3_600_000)
    expect(backend.runs).toHaveLength(1)
  })

  it('switches a task off through the engine from its row', async () => {
    backend.tasks.push(
      record({
        abs_time: '14:00',
        abs_start_date: '2026-03-20',
        abs_repeat: true,
        abs_repeat_value: 1,
        abs_repeat_unit: 'days',
      }),
    )
    await showHome()
    await wrapper.find('tr.schedule-row [data-toggle]').trigger('click')
    await settle()
    expect(backend.tasks[0]).toMatchObject({ is_active: false, next_execution: null })
    expect(wrapper.findAll('tr.schedule-row')).toHaveLength(0)
  })
})
