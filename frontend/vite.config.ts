import { defineConfig } from 'vitest/config'
import vue from '@vitejs/plugin-vue'
import { fileURLToPath, URL } from 'node:url'

// Test files that need a module graph of their own (see test.projects): most replace
// a module others import with vi.mock.
const OWN_MODULES = [
  'src/help/helpView.test.ts',
  'src/history/historyView.test.ts',
  'src/home/homeSchedules.test.ts',
  'src/home/homeView.test.ts',
  'src/macros/library/MacrosTable.test.ts',
  'src/macros/library/useMacroImport.test.ts',
  'src/macros/library/useMacroRowActions.test.ts',
  'src/marketplace/marketplaceView.test.ts',
  'src/marketplace/useMarketplace.test.ts',
  'src/onboarding/onboarding.test.ts',
  'src/recording/recordingFlow.test.ts',
  'src/recording/useRecording.test.ts',
  'src/scheduler/schedulerView.test.ts',
  'src/scheduler/useScheduler.test.ts',
  'src/settings/accessibility.test.ts',
  'src/settings/useSettings.test.ts',
  // Counts every rule of the one icon sheet the page makes, which other files fill.
  'src/macros/list/rowIcon.test.ts',
]

export default defineConfig({
  plugins: [vue()],
  base: '/',
  resolve: {
    alias: [
      { find: '@', replacement: fileURLToPath(new URL('./src', import.meta.url)) },
      // The catalogues are compiled by our own message compiler, so the page
      // ships the i18n runtime without the library's compiler.
      {
        find: /^vue-i18n$/,
        replacement: fileURLToPath(
          new URL('./node_modules/vue-i18n/dist/vue-i18n.runtime.esm-bundler.js', import.meta.url),
        ),
      },
    ],
  },
  define: {
    __VUE_I18N_FULL_INSTALL__: true,
    __VUE_I18N_LEGACY_API__: false,
    __INTLIFY_PROD_DEVTOOLS__: false,
    __INTLIFY_JIT_COMPILATION__: false,
    __INTLIFY_DROP_MESSAGE_COMPILER__: true,
    __VUE_OPTIONS_API__: true,
    __VUE_PROD_DEVTOOLS__: false,
    __VUE_PROD_HYDRATION_MISMATCH_DETAILS__: false,
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: false,
    target: 'safari15',
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['src/testing/unhandledRejections.ts', 'src/testing/sharedWorker.ts'],
    // Measured on two cores, a shared worker process runs the whole suite faster than
    // a shared worker thread.
    pool: 'forks',
    projects: [
      {
        // Files share a worker, its document and its loaded modules: one environment
        // and one import of each module for many files instead of one per file.
        // src/testing/sharedWorker.ts puts back after each file what one may leave.
        // A new test file runs here unless it is listed in OWN_MODULES.
        extends: true,
        test: { name: 'page', include: ['src/**/*.test.ts'], exclude: OWN_MODULES, isolate: false },
      },
      {
        // A file that replaces with vi.mock a module other modules import needs its
        // own module graph: in a shared worker the stand-in would reach the files
        // after it, and modules loaded before it would keep the real one. A file is
        // listed in OWN_MODULES only for that, or when it checks state a module keeps
        // for the whole page and other files add to; anything else it leaves behind
        // is mended in its own tear-down or in src/testing/sharedWorker.ts.
        extends: true,
        test: { name: 'own-modules', include: OWN_MODULES, isolate: true },
      },
    ],
    // A machine with two cores runs every file's environment and mounts side by
    // side, which can stretch a test well past Vitest's 5 s; a hang still ends.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
})
