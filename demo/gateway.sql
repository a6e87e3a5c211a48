-- The gateway's own database of the demo site (terminal id 1001).
CREATE TABLE tbl_FIXRecoveryInstanceDetails (
  RecoveryInstanceId INTEGER PRIMARY KEY,
  FIXGWId VARCHAR(22) NOT NULL,
  RecoveryQueuePath VARCHAR(400) NOT NULL,
  StatusFlag INTEGER NOT NULL
);
INSERT INTO tbl_FIXRecoveryInstanceDetails VALUES (1, '1001', '.\private$\tarven_demo_recovery1', 1);
INSERT INTO tbl_FIXRecoveryInstanceDetails VALUES (2, '1001', 'DIRECT=OS:demo-host\private$\tarven_demo_recovery2', 1);

-- This gateway by its address; make-site.sh adds the machine's own address.
CREATE TABLE tbl_FIXConfiguration (
  FIXGWId INTEGER NOT NULL,
  FIXGWIP VARCHAR(33) NOT NULL,
  PortNumber INTEGER NOT NULL
);
INSERT INTO tbl_FIXConfiguration VALUES (1001, '127.0.0.1', 9400);
