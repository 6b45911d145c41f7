// What the settings page needs of the application's update controller: a manual check and its outcome.
// The controller itself fits this shape, so it is passed as it is.
export type CheckOutcome = 'available' | 'up-to-date' | 'error';

export interface UpdateFlow {
  checkNow(): Promise<CheckOutcome>;
}
